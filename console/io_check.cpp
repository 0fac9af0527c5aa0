#include "console/io_check.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace keldoran {

int MapErrno(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOSPC:
    case EDQUOT: return kShortWriteCode;
    default: break;
  }
  // The report has three digits; an exit status has eight bits.
  if (error <= 0 || error > 255) return 255;
  return error;
}

std::uint32_t LocationOf(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a over the base name: stable across checkouts
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  std::uint32_t segment = (hash ^ (hash >> 16)) & 0xFFFFu;
  return (segment << 16) | (where.line() & 0xFFFFu);
}

void CheckIo(int error, std::source_location where) {
  if (error != 0) FailIo(MapErrno(error), where);
}

void FailIo(int code, std::source_location where) { throw IoFailure{code, LocationOf(where)}; }

std::string FormatRuntimeError(const IoFailure& failure) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure.code,
                static_cast<unsigned>(failure.location >> 16), static_cast<unsigned>(failure.location & 0xFFFFu));
  return text;
}

}  // namespace keldoran
