#include "savedata/file_ops.h"

#include <algorithm>
#include <cerrno>

namespace keldoran {
namespace {

// What Open reports for a name that is not there: ENOENT on Unix, and
// ERROR_FILE_NOT_FOUND, the same 2, on Windows.
constexpr int kNotFound = ENOENT;

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

OpenFile::OpenFile(FileOps& ops, const char* path, bool forWriting, Activity activity)
    : ops_(ops), activity_(activity) {
  int fd = -1;
  CheckIo(ops_.Open(path, forWriting, &fd), Site(Call::kOpen));
  fd_ = fd;
}

OpenFile::OpenFile(FileOps& ops, std::string* name, bool forWriting, Activity activity)
    : ops_(ops), activity_(activity) {
  int fd = -1;
  int error = ops_.Open(name->c_str(), forWriting, &fd);
  if (error == kNotFound) {
    std::vector<std::string> entries;
    CheckIo(ops_.List(".", &entries), Site(Call::kList));
    std::vector<std::string> candidates;
    for (const std::string& entry : entries) {
      if (entry == *name) {
        candidates.clear();  // the name itself is there, only it cannot be opened
        break;
      }
      if (EqualIgnoringAsciiCase(entry, *name)) candidates.push_back(entry);
    }
    if (candidates.size() > 1) {
      std::sort(candidates.begin(), candidates.end());
      throw IoFailure{MapErrno(error), Site(Call::kOpen), error, candidates};
    }
    if (candidates.size() == 1) {
      *name = candidates[0];
      error = ops_.Open(name->c_str(), forWriting, &fd);
    }
  }
  CheckIo(error, Site(Call::kOpen));
  fd_ = fd;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ops_.Close(fd_);
}

std::int64_t OpenFile::Size() {
  std::int64_t size = 0;
  CheckIo(ops_.Size(fd_, &size), Site(Call::kSize));
  return size;
}

std::size_t OpenFile::Read(void* buffer, std::size_t count, std::int64_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  while (total < count) {
    std::size_t got = 0;
    CheckIo(ops_.Read(fd_, bytes + total, count - total, offset + static_cast<std::int64_t>(total), &got),
            Site(Call::kRead));
    if (got == 0) break;
    total += got;
  }
  return total;
}

void OpenFile::Close() {
  int fd = fd_;
  fd_ = -1;
  CheckIo(ops_.Close(fd), Site(Call::kClose));
}

}  // namespace keldoran
