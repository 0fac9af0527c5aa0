// The file operations on Unix.
#include "savedata/file_ops.h"
#include "savedata/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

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

// The same for the calls that clean up after a failure, which may run while
// the program is already on its way out: they never throw.
template <typename Call>
auto RetriedQuietly(Call call) {
  for (int attempt = 0;; ++attempt) {
    auto result = call();
    if (!(result < 0 && errno == EINTR) || attempt == 100) return result;
  }
}

int RegularOrWhy(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : kErrorNotRegularFile;
}

// The folder a name is in, for the calls that make a file beside it.
std::string FolderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  return slash == name ? std::string("/") : std::string(name, slash);
}

// A part of a name that no other run can foresee.
std::string RandomPart() {
  std::uint8_t bytes[6] = {};
  bool random = false;
#if __has_include(<sys/random.h>)
  random = getentropy(bytes, sizeof bytes) == 0;
#endif
  if (!random) {
    // Unforeseeable enough with O_EXCL behind it, which makes it unique.
    auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    now ^= static_cast<std::uint64_t>(::getpid()) << 40;
    for (std::uint8_t& byte : bytes) {
      byte = static_cast<std::uint8_t>(now);
      now = now * 6364136223846793005u + 1442695040888963407u;
    }
  }
  char text[2 * sizeof bytes + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

constexpr int kNameAttempts = 100;

// The name beside, a dot and a random part. (Put together piece by piece: GCC 12 sees
// an overlap that is not there in a sum of strings.)
std::string NameBeside(const char* beside) {
  std::string name = beside;
  name += '.';
  name += RandomPart();
  return name;
}

#if defined(__linux__)
// The access list as Linux keeps it: a version, then entries of a tag, the
// rights and an id, little-endian.
constexpr const char* kAccessListName = "system.posix_acl_access";
constexpr std::uint16_t kTagNamedUser = 0x02;
constexpr std::uint16_t kTagGroupOwner = 0x04;
constexpr std::uint16_t kTagNamedGroup = 0x08;
constexpr std::uint16_t kTagMask = 0x10;

bool NoAccessList(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// The rights of the file's group under the list (its own entry's, as far as
// the mask lets them through; -1 where the list has no such entry), and the
// least that it gives a named user, a named group and the mask.
int ReadAccessList(FileMode* mode) {
  const std::string& list = mode->access;
  auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(list[at]) | static_cast<std::uint8_t>(list[at + 1]) << 8);
  };
  int group = -1;
  unsigned mask = 7;
  unsigned users = 7;
  unsigned groups = 7;
  for (std::size_t at = 4; at + 8 <= list.size(); at += 8) {
    const unsigned rights = word(at + 2) & 7u;
    switch (word(at)) {
      case kTagGroupOwner: group = static_cast<int>(rights); break;
      case kTagMask: mask = rights; break;
      case kTagNamedUser: users &= rights; break;
      case kTagNamedGroup: groups &= rights; break;
      default: break;
    }
  }
  mode->mask = mask;
  mode->leastNamedUser = users & mask;
  mode->leastNamedGroup = groups & mask;
  return group < 0 ? -1 : group & static_cast<int>(mask);
}
#endif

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

namespace {

// Errors that say a kind of lock is not to be had on this file system (some
// network and shared ones), rather than held by another.
bool Refused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS; }

// A write lock of fcntl over the whole file, as other programs take with
// fcntl or lockf: one of the open file description where the system has
// those (it is not lost when another descriptor of the file closes), else
// the process's. 0, EWOULDBLOCK while another holds one, or the error.
int TryRecordLock(int fd, int command) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to any end the file may come to have
  if (Retried([&] { return ::fcntl(fd, command, &whole); }) == 0) return 0;
  return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
}

int TryFcntlLock(int fd) {
#if defined(F_OFD_SETLK)
  const int error = TryRecordLock(fd, F_OFD_SETLK);
  if (error != EINVAL) return error;  // a kernel without them
#endif
  return TryRecordLock(fd, F_SETLK);
}

void UnlockFcntl(int fd) {
  struct flock whole {};
  whole.l_type = F_UNLCK;
  whole.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
  if (RetriedQuietly([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); }) == 0) return;
#endif
  RetriedQuietly([&] { return ::fcntl(fd, F_SETLK, &whole); });
}

}  // namespace

int SystemFileOps::TryLock(int fd, bool* taken) {
  *taken = false;
  const int byFlock = Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
  if (byFlock != 0 && byFlock != EWOULDBLOCK && !Refused(byFlock)) return byFlock;
  const int byFcntl = byFlock == EWOULDBLOCK ? EWOULDBLOCK : TryFcntlLock(fd);
  if (byFcntl != 0 && byFcntl != EWOULDBLOCK && !Refused(byFcntl)) {
    if (byFlock == 0) RetriedQuietly([&] { return ::flock(fd, LOCK_UN); });
    return byFcntl;
  }
  // Held by another: nothing is kept, so that no two programs each hold one
  // kind while waiting for the other.
  if (byFlock == EWOULDBLOCK || byFcntl == EWOULDBLOCK) {
    if (byFlock == 0) RetriedQuietly([&] { return ::flock(fd, LOCK_UN); });
    if (byFcntl == 0) UnlockFcntl(fd);
    return 0;
  }
  // Neither kind to be had: the file system refuses locks.
  if (byFlock != 0 && byFcntl != 0) return byFlock;
  *taken = true;
  return 0;
}

bool SystemFileOps::LocksRefused(int error) const { return Refused(error); }

int SystemFileOps::SameFile(int fd, const char* path, bool* same) {
  struct stat opened {};
  if (Retried([&] { return ::fstat(fd, &opened); }) != 0) return errno;
  struct stat named {};
  if (Retried([&] { return ::stat(path, &named); }) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    *same = false;  // nothing there now, as while the game puts a new file in place
    return 0;
  }
  *same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  return 0;
}

namespace {

// The last part of a name, and whether two names are the same entry of the
// same folder.
std::string LastPart(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool SameEntry(const std::string& a, const std::string& b) {
  if (LastPart(a) != LastPart(b) || LastPart(a).empty()) return false;
  struct stat folderA {};
  struct stat folderB {};
  if (Retried([&] { return ::stat(FolderOf(a.c_str()).c_str(), &folderA); }) != 0) return false;
  if (Retried([&] { return ::stat(FolderOf(b.c_str()).c_str(), &folderB); }) != 0) return false;
  return folderA.st_dev == folderB.st_dev && folderA.st_ino == folderB.st_ino;
}

// Links followed at most, as the system does before it gives up (ELOOP).
constexpr int kMostLinks = 40;

}  // namespace

int SystemFileOps::LeadsTo(const char* path, const char* other, bool* leads) {
  *leads = false;
  std::string current = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info {};
    if (Retried([&] { return ::lstat(current.c_str(), &info); }) != 0) {
      return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : errno;
    }
    if (!S_ISLNK(info.st_mode)) return 0;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = Retried([&] { return ::readlink(current.c_str(), target.data(), target.size()); });
    if (length < 0) return errno;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) return 0;
    if (next[0] != '/' && current.find('/') != std::string::npos) next = FolderOf(current.c_str()) + "/" + next;
    if (SameEntry(next, other)) {
      *leads = true;
      return 0;
    }
    current = next;
  }
  return 0;
}

void SystemFileOps::Inspect(const char* path, FileFacts* facts) {
  struct stat info {};
  if (Retried([&] { return ::stat(path, &info); }) != 0) {
    if (errno == ENOENT) facts->exists = false;
    return;
  }
  facts->exists = true;
  facts->folder = S_ISDIR(info.st_mode);
  facts->otherOwner = info.st_uid != ::geteuid();
  facts->readable = ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0;
  facts->writable = ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
#if defined(FS_IOC_GETFLAGS)
  if (!S_ISREG(info.st_mode)) return;
  const int fd = Retried([&] { return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    facts->immutable = (flags & FS_IMMUTABLE_FL) != 0;
    facts->appendOnly = (flags & FS_APPEND_FL) != 0;
  }
  ::close(fd);
#endif
}

int SystemFileOps::Permissions(int fd, FileMode* mode) {
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  // A copy of a set-user-ID file made by another user must not run as that user.
  mode->bits = info.st_mode & 0777;
  mode->owner = info.st_uid;
  mode->group = info.st_gid;
  mode->access.clear();
#if defined(__linux__)
  for (;;) {
    ssize_t length = Retried([&] { return ::fgetxattr(fd, kAccessListName, nullptr, 0); });
    if (length < 0) return NoAccessList(errno) ? 0 : errno;
    mode->access.resize(static_cast<std::size_t>(length));
    ssize_t got = Retried([&] { return ::fgetxattr(fd, kAccessListName, mode->access.data(), mode->access.size()); });
    if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
    if (got < 0) return NoAccessList(errno) ? (mode->access.clear(), 0) : errno;
    mode->access.resize(static_cast<std::size_t>(got));
    break;
  }
  // With a list, the group's bits are its mask: the group's own rights are in the list.
  if (int rights = mode->access.empty() ? -1 : ReadAccessList(mode); rights >= 0) {
    mode->bits = (mode->bits & ~0070u) | static_cast<unsigned>(rights) << 3;
  }
#endif
  return 0;
}

int SystemFileOps::CreateTemporary(const char* beside, int* fd, std::string* name) {
#if defined(O_TMPFILE)
  const std::string folder = FolderOf(beside);
  int anonymous = Retried([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (anonymous >= 0) {
    *fd = anonymous;
    name->clear();
    return 0;
  }
  // Older kernels and some file systems make no file without a name.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
#endif
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = NameBeside(beside);
    int result = Retried([&] {
      return ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (result >= 0) {
      *fd = result;
      *name = candidate;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int SystemFileOps::Link(int fd, const char* beside, std::string* name) {
#if defined(O_TMPFILE)
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = NameBeside(beside);
    // Through the process's own view of its descriptors, which any user may
    // link from; where that is not mounted, the descriptor itself, which
    // needs a privilege.
    int result = Retried([&] { return ::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW); });
    if (result != 0 && errno == ENOENT) {
      result = Retried([&] { return ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH); });
    }
    if (result == 0) {
      *name = candidate;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
#else
  (void)fd;
  (void)beside;
  (void)name;
  return ENOSYS;  // CreateTemporary always gives a name here
#endif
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
  // The bits for a copy without the list, which SetAccess gives where it can;
  // they grant no more than the list would.
  const bool sameGroup = mode.group < 0 || static_cast<std::int64_t>(info.st_gid) == mode.group;
  const unsigned bits = BitsWithoutAccessList(mode, sameGroup);
  if (Retried([&] { return ::fchmod(fd, static_cast<mode_t>(bits)); }) != 0) return errno;
  // A file system that keeps bits of its own (or none) must not grant more.
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  return (info.st_mode & 0777 & ~bits) == 0 ? 0 : kErrorRightsNotKept;
}

int SystemFileOps::SetAccess(int fd, const FileMode& mode) {
#if defined(__linux__)
  struct stat info {};
  if (Retried([&] { return ::fstat(fd, &info); }) != 0) return errno;
  // The list speaks of the save's group; a copy in another group gets none,
  // nor one that the folder's default list gave it.
  const bool sameGroup = mode.group < 0 || static_cast<std::int64_t>(info.st_gid) == mode.group;
  if (mode.access.empty() || !sameGroup) {
    if (Retried([&] { return ::fremovexattr(fd, kAccessListName); }) == 0 || NoAccessList(errno)) return 0;
    return errno;
  }
  if (Retried([&] { return ::fsetxattr(fd, kAccessListName, mode.access.data(), mode.access.size(), 0); }) == 0) {
    return 0;
  }
  // Where the list cannot be given, the bits already grant no more than it.
  if (NoAccessList(errno) || errno == EPERM || errno == EINVAL) return 0;
  return errno;
#else
  (void)fd;
  (void)mode;
  return 0;
#endif
}

int SystemFileOps::NextData(int fd, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) {
  *start = from;
  *end = size;
  if (from >= size) {
    *start = size;
    return 0;
  }
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
  off_t data = Retried([&] { return ::lseek(fd, from, SEEK_DATA); });
  if (data < 0) {
    if (errno == ENXIO) {  // only a hole is left
      *start = size;
      return 0;
    }
    // A file system that cannot tell: all of it is data.
    return errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
  }
  off_t hole = Retried([&] { return ::lseek(fd, data, SEEK_HOLE); });
  if (hole < 0) return errno == ENXIO ? (*start = size, 0) : errno;
  *start = std::min<std::int64_t>(data, size);
  *end = std::min<std::int64_t>(hole, size);
#else
  (void)fd;
#endif
  return 0;
}

int SystemFileOps::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
#if defined(KELDORAN_HAVE_COPY_FILE_RANGE)
  if (!readWriteCopy_) {
    off_t in = offset;
    off_t out = offset;
    ssize_t result = Retried([&] { return ::copy_file_range(from, &in, to, &out, count, 0); });
    if (result >= 0) {
      *copied = static_cast<std::size_t>(result);
      return 0;
    }
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    readWriteCopy_ = true;
  }
#endif
  // Where the kernel cannot copy between these files, or the system has no
  // such call: read and write.
  unsigned char buffer[64 * 1024];
  std::size_t got = 0;
  if (int error = Read(from, buffer, std::min(count, sizeof buffer), offset, &got); error != 0) return error;
  int error = 0;
  std::size_t put = WriteAll(*this, to, buffer, got, offset, &error);
  if (error != 0) return error;
  if (put < got) return ENOSPC;
  *copied = got;
  return 0;
}

int SystemFileOps::SetSize(int fd, std::int64_t size) {
  return Retried([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }) != 0 ? errno : 0;
}

int SystemFileOps::Rename(const char* from, const char* to) {
  return Retried([&] { return ::rename(from, to); }) != 0 ? errno : 0;
}

int SystemFileOps::Remove(const char* path) {
  return RetriedQuietly([&] { return ::unlink(path); }) != 0 ? errno : 0;
}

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

// The name that opened a file is its entry's own.
bool SystemFileOps::StoredName(const char*, std::string*) { return false; }

bool SystemFileOps::NotFound(int error) const { return error == ENOENT; }

bool SystemFileOps::AccessDenied(int error) const { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace keldoran
