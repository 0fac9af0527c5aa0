// The Unix side of the failure path: errno values onto the DOS codes.
#include <cerrno>
#include <cstring>
#include <string>

#include "failure/io_check.h"
#include "failure/platform.h"

namespace keldoran {

std::string SystemErrorWords(int systemError) { return std::strerror(systemError); }

int ReportCodeOfSystemError(int systemError) {
  switch (systemError) {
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
  if (systemError <= 0 || systemError > 255) return 255;
  return systemError;
}

}  // namespace keldoran
