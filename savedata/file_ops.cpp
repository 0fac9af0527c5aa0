#include "savedata/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/io_check.h"

namespace keldoran {

int SystemFileOps::Open(const char* path, bool forWriting, int* fd) {
  int result;
  do {
    result = ::open(path, (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int SystemFileOps::Size(int fd, std::int64_t* size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  // A directory opened for reading is no file of names or records.
  if (S_ISDIR(info.st_mode)) return EISDIR;
  *size = info.st_size;
  return 0;
}

int SystemFileOps::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  ssize_t result;
  do {
    result = ::pread(fd, buffer, count, offset);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *got = static_cast<std::size_t>(result);
  return 0;
}

int SystemFileOps::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  ssize_t result;
  do {
    result = ::pwrite(fd, buffer, count, offset);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *put = static_cast<std::size_t>(result);
  return 0;
}

int SystemFileOps::Sync(int fd) { return ::fsync(fd) != 0 ? errno : 0; }

int SystemFileOps::Close(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }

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
