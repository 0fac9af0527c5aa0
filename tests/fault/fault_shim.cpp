// Preloaded into the real binary by the fault tests: makes the Nth call of one
// kind on the game's files fail with an error, or move fewer bytes than asked,
// and logs every such call. Only calls on savegame.dbs, equiplis.dat, the
// backup's files (in any case) and the folder are counted; the terminal and the
// libraries' own files are left alone. A file made without a name is logged as
// "(nameless)", the backup's temporary names as "savegame.dbs.bak.*".
//   KELDORAN_FAULT=<call>:<n>:<EIO|ENOSPC|EACCES|EINTR|EXDEV|EOPNOTSUPP|ENOLCK|short>[,<call>:<n>:<error>...]
//   KELDORAN_FAULT_LOG=<file>   one line per counted call: "<call> <file>"
//   KELDORAN_FAULT_FAST_WAIT=1  timed waits return at once
//   KELDORAN_FAULT_SLOW_COPY=<ms>  each copy into the backup takes that long more
//   KELDORAN_FAULT_SLOW_WRITE=<ms> each write to savegame.dbs waits that long first
//   KELDORAN_FAULT_SLOW_SYNC=<ms>  each sync of savegame.dbs waits that long first
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

constexpr int kMaxFd = 1024;
char tracked[kMaxFd][32];  // the file name behind each counted descriptor, or empty

struct Fault {
  char call[32] = "";
  int nth = 0;
  int error = 0;  // 0: a short count
  bool active = false;
};
Fault faults[4];  // KELDORAN_FAULT may name several, separated by commas
int lastError = 0;  // the error of the fault that struck last
const char* const kCalls[] = {"stat", "open", "fstat", "pread", "pwrite", "fsync", "close",
                              "copy_file_range", "rename", "unlink", "fchmod", "flock", "fchown",
                              "opendir", "readdir", "closedir", "linkat", "ftruncate", "lseek",
                              "fgetxattr", "fsetxattr", "fremovexattr", "fcntl", "lstat", "readlink"};
int counts[std::size(kCalls)];
DIR* listed[8];  // the folder's listings in progress

bool Listed(DIR* folder) {
  for (DIR* slot : listed) {
    if (folder != nullptr && slot == folder) return true;
  }
  return false;
}

int ErrorNamed(const char* what) {
  const struct {
    const char* name;
    int error;
  } known[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC},         {"EACCES", EACCES}, {"EINTR", EINTR},
               {"EXDEV", EXDEV}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOLCK", ENOLCK}};
  for (const auto& entry : known) {
    if (std::strcmp(what, entry.name) == 0) return entry.error;
  }
  return 0;  // "short"
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* spec = std::getenv("KELDORAN_FAULT");
  for (Fault& fault : faults) {
    if (spec == nullptr || *spec == '\0') return;
    char what[16] = "";
    int used = 0;
    if (std::sscanf(spec, "%31[^:]:%d:%15[^,]%n", fault.call, &fault.nth, what, &used) != 3) return;
    fault.active = true;
    fault.error = ErrorNamed(what);
    spec += used;
    if (*spec == ',') ++spec;
  }
}

// The name a file is logged under: its last part, with the random part of
// the backup's temporary names left out, so that runs can be compared.
const char* Base(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  if (strncasecmp(base, "savegame.dbs.bak.", 17) == 0 && base[17] != '\0') return "savegame.dbs.bak.*";
  return base;
}

bool Counted(const char* path) {
  const char* base = Base(path);
  return strcasecmp(base, "savegame.dbs") == 0 || strcasecmp(base, "equiplis.dat") == 0 ||
         strncasecmp(base, "savegame.dbs.bak", 16) == 0 || std::strcmp(path, ".") == 0;
}

const char* NameOf(int fd) { return fd >= 0 && fd < kMaxFd && tracked[fd][0] != 0 ? tracked[fd] : nullptr; }

// Logs the call and says how it is to go: 0 as usual, -1 fail with the error, 1 short.
int Decide(const char* call, const char* name) {
  Setup();
  if (const char* log = std::getenv("KELDORAN_FAULT_LOG"); log != nullptr) {
    if (std::FILE* out = std::fopen(log, "a"); out != nullptr) {
      std::fprintf(out, "%s %s\n", call, name);
      std::fclose(out);
    }
  }
  int index = 0;
  while (std::strcmp(kCalls[index], call) != 0) ++index;
  int n = ++counts[index];
  for (const Fault& fault : faults) {
    if (!fault.active || std::strcmp(fault.call, call) != 0 || n != fault.nth) continue;
    if (fault.error == 0) return 1;
    errno = lastError = fault.error;
    return -1;
  }
  return 0;
}

// For the calls that move bytes: false when the call is to fail; a short
// count halves what is asked.
bool Proceed(const char* call, int fd, size_t* count) {
  const char* name = NameOf(fd);
  int how = name != nullptr ? Decide(call, name) : 0;
  if (how < 0) return false;
  if (how > 0 && *count > 1) *count /= 2;
  return true;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Track(int fd, const char* path) {
  if (fd >= 0 && fd < kMaxFd) std::snprintf(tracked[fd], sizeof tracked[fd], "%s", Base(path));
}

int OpenCommon(const char* symbol, int dirfd, const char* path, int flags, mode_t mode) {
  bool counted = Counted(path);
#if defined(O_TMPFILE)
  const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
#else
  const bool nameless = false;
#endif
  if (counted) {
    int how = Decide("open", nameless ? "(nameless)" : Base(path));
    if (how < 0) return -1;
  }
  int fd;
  if (dirfd == AT_FDCWD && std::strcmp(symbol, "openat") != 0 && std::strcmp(symbol, "openat64") != 0) {
    fd = Next<int (*)(const char*, int, ...)>(symbol)(path, flags, mode);
  } else {
    fd = Next<int (*)(int, const char*, int, ...)>(symbol)(dirfd, path, flags, mode);
  }
  if (counted && fd >= 0) Track(fd, nameless ? "(nameless)" : path);
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenCommon("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenCommon("openat", dirfd, path, flags, mode);
}

int stat(const char* path, struct stat* info) {
  if (Counted(path) && Decide("stat", Base(path)) < 0) return -1;
  return Next<int (*)(const char*, struct stat*)>("stat")(path, info);
}

int fstat(int fd, struct stat* info) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fstat", name) < 0) return -1;
  return Next<int (*)(int, struct stat*)>("fstat")(fd, info);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (!Proceed("pread", fd, &count)) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, count, offset);
}

// Waits the whole time, whatever signals arrive meanwhile, as a slow disk would.
static void SlowDown(const char* setting) {
  const char* ms = std::getenv(setting);
  if (ms == nullptr) return;
  const long wait = std::atol(ms);
  timespec left{wait / 1000, (wait % 1000) * 1000000L};
  auto sleep = Next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
  while (sleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// A write to the save file, as slow as the test asks.
static void SlowWrite(int fd) {
  const char* name = NameOf(fd);
  if (name != nullptr && strcasecmp(name, "savegame.dbs") == 0) SlowDown("KELDORAN_FAULT_SLOW_WRITE");
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (!Proceed("pwrite", fd, &count)) return -1;
  SlowWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

int fsync(int fd) {
  const char* name = NameOf(fd);
  if (name != nullptr && Decide("fsync", name) < 0) return -1;
  if (name != nullptr && strcasecmp(name, "savegame.dbs") == 0) SlowDown("KELDORAN_FAULT_SLOW_SYNC");
  return Next<int (*)(int)>("fsync")(fd);
}

int close(int fd) {
  const char* name = NameOf(fd);
  int how = name != nullptr ? Decide("close", name) : 0;
  if (name != nullptr) tracked[fd][0] = 0;
  int result = Next<int (*)(int)>("close")(fd);
  if (how < 0) {
    errno = lastError;  // the descriptor is closed all the same, as Linux does
    return -1;
  }
  return result;
}

int fchmod(int fd, mode_t mode) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fchmod", name) < 0) return -1;
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int flock(int fd, int operation) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("flock", name) < 0) return -1;
  return Next<int (*)(int, int)>("flock")(fd, operation);
}

// Only the record locks count: the descriptor's flags are the program's own business.
static bool LockCommand(int command) {
#if defined(F_OFD_SETLK)
  if (command == F_OFD_SETLK || command == F_OFD_SETLKW) return true;
#endif
  return command == F_SETLK || command == F_SETLKW;
}

static int FcntlCommon(const char* symbol, int fd, int command, void* argument) {
  if (const char* name = NameOf(fd); name != nullptr && LockCommand(command) && Decide("fcntl", name) < 0) return -1;
  return Next<int (*)(int, int, ...)>(symbol)(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  return FcntlCommon("fcntl", fd, command, argument);
}

int lstat(const char* path, struct stat* info) {
  if (Counted(path) && Decide("lstat", Base(path)) < 0) return -1;
  return Next<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  if (Counted(path) && Decide("readlink", Base(path)) < 0) return -1;
  return Next<ssize_t (*)(const char*, char*, size_t)>("readlink")(path, buffer, size);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fchown", name) < 0) return -1;
  return Next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

static void SlowCopy() { SlowDown("KELDORAN_FAULT_SLOW_COPY"); }

int rename(const char* from, const char* to) {
  if (Counted(from) && Decide("rename", Base(from)) < 0) return -1;
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (Counted(to) && Decide("linkat", Base(to)) < 0) return -1;
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
}

int ftruncate(int fd, off_t size) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("ftruncate", name) < 0) return -1;
  return Next<int (*)(int, off_t)>("ftruncate")(fd, size);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("lseek", name) < 0) return -1;
  return Next<off_t (*)(int, off_t, int)>("lseek")(fd, offset, whence);
}

ssize_t fgetxattr(int fd, const char* attribute, void* value, size_t size) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fgetxattr", name) < 0) return -1;
  return Next<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr")(fd, attribute, value, size);
}

int fsetxattr(int fd, const char* attribute, const void* value, size_t size, int flags) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fsetxattr", name) < 0) return -1;
  return Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, attribute, value, size, flags);
}

int fremovexattr(int fd, const char* attribute) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fremovexattr", name) < 0) return -1;
  return Next<int (*)(int, const char*)>("fremovexattr")(fd, attribute);
}

int unlink(const char* path) {
  if (Counted(path) && Decide("unlink", Base(path)) < 0) return -1;
  return Next<int (*)(const char*)>("unlink")(path);
}

DIR* opendir(const char* path) {
  bool counted = Counted(path);
  if (counted && Decide("opendir", Base(path)) < 0) return nullptr;
  DIR* folder = Next<DIR* (*)(const char*)>("opendir")(path);
  for (std::size_t i = 0; counted && folder != nullptr && i < std::size(listed); ++i) {
    if (listed[i] == nullptr) {
      listed[i] = folder;
      break;
    }
  }
  return folder;
}

dirent* readdir(DIR* folder) {
  if (Listed(folder) && Decide("readdir", ".") < 0) return nullptr;
  return Next<dirent* (*)(DIR*)>("readdir")(folder);
}

dirent64* readdir64(DIR* folder) {
  if (Listed(folder) && Decide("readdir", ".") < 0) return nullptr;
  return Next<dirent64* (*)(DIR*)>("readdir64")(folder);
}

int closedir(DIR* folder) {
  int how = 0;
  if (Listed(folder)) {
    how = Decide("closedir", ".");
    for (DIR*& slot : listed) {
      if (slot == folder) slot = nullptr;
    }
  }
  int result = Next<int (*)(DIR*)>("closedir")(folder);
  return how < 0 ? -1 : result;
}

int nanosleep(const struct timespec* wait, struct timespec* left) {
  if (std::getenv("KELDORAN_FAULT_FAST_WAIT") != nullptr) {
    if (left != nullptr) *left = timespec{0, 0};
    return 0;
  }
  return Next<int (*)(const struct timespec*, struct timespec*)>("nanosleep")(wait, left);
}

#if defined(__GLIBC__)
// glibc's 64-bit entry points, which a program built for 64-bit file offsets
// calls instead of the plain ones (on 32-bit systems they differ); and its
// file-to-file copy.
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenCommon("open64", AT_FDCWD, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return OpenCommon("openat64", dirfd, path, flags, mode);
}

int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  return FcntlCommon("fcntl64", fd, command, argument);
}

int lstat64(const char* path, struct stat64* info) {
  if (Counted(path) && Decide("lstat", Base(path)) < 0) return -1;
  return Next<int (*)(const char*, struct stat64*)>("lstat64")(path, info);
}

int stat64(const char* path, struct stat64* info) {
  if (Counted(path) && Decide("stat", Base(path)) < 0) return -1;
  return Next<int (*)(const char*, struct stat64*)>("stat64")(path, info);
}

int fstat64(int fd, struct stat64* info) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("fstat", name) < 0) return -1;
  return Next<int (*)(int, struct stat64*)>("fstat64")(fd, info);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  if (!Proceed("pread", fd, &count)) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64")(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  if (!Proceed("pwrite", fd, &count)) return -1;
  SlowWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64")(fd, buffer, count, offset);
}

int ftruncate64(int fd, off64_t size) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("ftruncate", name) < 0) return -1;
  return Next<int (*)(int, off64_t)>("ftruncate64")(fd, size);
}

off64_t lseek64(int fd, off64_t offset, int whence) {
  if (const char* name = NameOf(fd); name != nullptr && Decide("lseek", name) < 0) return -1;
  return Next<off64_t (*)(int, off64_t, int)>("lseek64")(fd, offset, whence);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count, unsigned flags) {
  if (!Proceed("copy_file_range", out, &count)) return -1;
  if (NameOf(out) != nullptr) SlowCopy();
  return Next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range")(in, inOffset, out,
                                                                                            outOffset, count, flags);
}
#endif

}  // extern "C"
