// The file operations on Unix.
#include "savedata/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/signals.h"

// Offsets past 2 GiB on 32-bit systems too (the build asks for 64-bit off_t).
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits");

namespace keldoran {
namespace {

// Runs a system call again while a signal cuts it short; a signal that asks
// the program to end ends it instead (the caller's open files close on the way).
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
    CheckTermination();
  }
}

int RegularOrWhy(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : kErrorNotRegularFile;
}

}  // namespace

int SystemFileOps::Open(const char* path, bool forWriting, int* fd) {
  // Looked at before opening, so that a socket is refused as a FIFO is, and
  // opened without waiting, so that a FIFO cannot hold the program in open.
  struct stat info {};
  if (Retried([&] { return ::stat(path, &info); }) != 0) return errno;
  if (int why = RegularOrWhy(info); why != 0) return why;
  int result = Retried([&] {
    return ::open(path, (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  });
  if (result < 0) return errno;
  // What was opened may not be what was looked at.
  int why = Retried([&] { return ::fstat(result, &info); }) != 0 ? errno : RegularOrWhy(info);
  if (why == 0 && ::fcntl(result, F_SETFL, ::fcntl(result, F_GETFL) & ~O_NONBLOCK) != 0) why = errno;
  if (why != 0) {
    ::close(result);
    return why;
  }
  *fd = result;
  return 0;
}

int SystemFileOps::Size(int fd, std::int64_t* size) {
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  *size = info.st_size;
  return 0;
}

int SystemFileOps::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  ssize_t result = Retried([&] { return ::pread(fd, buffer, count, offset); });
  if (result < 0) return errno;
  *got = static_cast<std::size_t>(result);
  return 0;
}

int SystemFileOps::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  ssize_t result = Retried([&] { return ::pwrite(fd, buffer, count, offset); });
  if (result < 0) return errno;
  *put = static_cast<std::size_t>(result);
  return 0;
}

int SystemFileOps::Sync(int fd) { return Retried([&] { return ::fsync(fd); }) != 0 ? errno : 0; }

// After EINTR the descriptor is closed all the same: it is never closed twice.
int SystemFileOps::Close(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }

int SystemFileOps::TryLock(int fd, bool* taken) {
  if (Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
    *taken = true;
    return 0;
  }
  if (errno != EWOULDBLOCK) return errno;
  *taken = false;
  return 0;
}

int SystemFileOps::Permissions(int fd, FileMode* mode) {
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  // A copy of a set-user-ID file made by another user must not run as that user.
  mode->bits = info.st_mode & 0777;
  mode->owner = info.st_uid;
  mode->group = info.st_gid;
  return 0;
}

int SystemFileOps::Create(const char* path, int* fd) {
  int result = Retried([&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
  if (result < 0) return errno;
  *fd = result;
  return 0;
}

int SystemFileOps::SetOwner(int fd, const FileMode& mode) {
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  const bool otherOwner = mode.owner >= 0 && static_cast<std::int64_t>(info.st_uid) != mode.owner;
  const bool otherGroup = mode.group >= 0 && static_cast<std::int64_t>(info.st_gid) != mode.group;
  auto change = [&](std::int64_t owner, std::int64_t group) {
    const auto uid = static_cast<uid_t>(owner);
    const auto gid = static_cast<gid_t>(group);
    return Retried([&] { return ::fchown(fd, uid, gid); }) == 0 ? 0 : errno;
  };
  int error = 0;
  // As root (or wherever the system allows it), the copy of a user's save stays the user's.
  if (otherOwner) error = change(mode.owner, mode.group);
  // Otherwise only a group of the runner's own can be given; where not even
  // that, the copy stays the runner's alone (SetBits drops the group's bits).
  if ((!otherOwner || error == EPERM) && otherGroup) error = change(-1, mode.group);
  return error == EPERM ? 0 : error;
}

int SystemFileOps::SetBits(int fd, const FileMode& mode) {
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  unsigned bits = mode.bits & 0777;
  // The group's rights are for the save's group only.
  if (mode.group >= 0 && static_cast<std::int64_t>(info.st_gid) != mode.group) bits &= ~0070u;
  return Retried([&] { return ::fchmod(fd, static_cast<mode_t>(bits)); }) != 0 ? errno : 0;
}

int SystemFileOps::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
#if defined(KELDORAN_HAVE_COPY_FILE_RANGE)
  off_t in = offset;
  off_t out = offset;
  ssize_t result = Retried([&] { return ::copy_file_range(from, &in, to, &out, count, 0); });
  if (result >= 0) {
    *copied = static_cast<std::size_t>(result);
    return 0;
  }
  if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
#endif
  // Where the kernel cannot copy between these files, or the system has no
  // such call: read and write.
  unsigned char buffer[64 * 1024];
  std::size_t got = 0;
  if (int error = Read(from, buffer, std::min(count, sizeof buffer), offset, &got); error != 0) return error;
  std::size_t put = 0;
  while (put < got) {
    std::size_t now = 0;
    if (int error = Write(to, buffer + put, got - put, offset + static_cast<std::int64_t>(put), &now); error != 0) {
      return error;
    }
    if (now == 0) return ENOSPC;
    put += now;
  }
  *copied = got;
  return 0;
}

int SystemFileOps::Rename(const char* from, const char* to) {
  return Retried([&] { return ::rename(from, to); }) != 0 ? errno : 0;
}

int SystemFileOps::Remove(const char* path) { return Retried([&] { return ::unlink(path); }) != 0 ? errno : 0; }

int SystemFileOps::SyncFolder(const char* path) {
  int fd = Retried([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  int error = Retried([&] { return ::fsync(fd); }) != 0 ? errno : 0;
  ::close(fd);
  return error;
}

int SystemFileOps::List(const char* folder, std::vector<std::string>* names) {
  DIR* entries = nullptr;
  for (;;) {
    entries = ::opendir(folder);
    if (entries != nullptr || errno != EINTR) break;
    CheckTermination();
  }
  if (entries == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (entry == nullptr) {
      if (errno == EINTR) {
        CheckTermination();
        continue;
      }
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names->push_back(entry->d_name);
  }
  // Closing a folder that was only read loses nothing.
  ::closedir(entries);
  return error;
}

}  // namespace keldoran
