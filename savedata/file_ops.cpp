#include "savedata/file_ops.h"

namespace keldoran {
OpenFile::OpenFile(FileOps& ops, const char* path, bool forWriting, Activity activity)
    : ops_(ops), activity_(activity) {
  int fd = -1;
  CheckIo(ops_.Open(path, forWriting, &fd), Site(Call::kOpen));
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
