// The file operations on Windows. Error codes are the system's own, which are
// the DOS ones (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/signals.h"
#include "savedata/file_ops.h"
#include "savedata/platform.h"

namespace keldoran {
namespace {

// Descriptors are indexes into a table of handles.
std::vector<HANDLE>& Handles() {
  static std::vector<HANDLE> handles;
  return handles;
}

int Keep(HANDLE handle) {
  std::vector<HANDLE>& handles = Handles();
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (handles[i] == INVALID_HANDLE_VALUE) {
      handles[i] = handle;
      return static_cast<int>(i);
    }
  }
  handles.push_back(handle);
  return static_cast<int>(handles.size() - 1);
}

HANDLE HandleOf(int fd) {
  std::vector<HANDLE>& handles = Handles();
  return fd >= 0 && static_cast<std::size_t>(fd) < handles.size() ? handles[static_cast<std::size_t>(fd)]
                                                                  : INVALID_HANDLE_VALUE;
}

int LastError() {
  DWORD error = GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

constexpr DWORD kChunk = 64 * 1024 * 1024;

// A part of a name that no other run can foresee (CREATE_NEW makes it unique).
std::string RandomPart() {
  static unsigned counter = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  auto state = static_cast<unsigned long long>(now.QuadPart) ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
               (static_cast<unsigned long long>(++counter) << 20) ^ GetTickCount64();
  char text[16];
  for (int i = 0; i < 12; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    text[i] = "0123456789abcdef"[(state >> 59) & 15];
  }
  text[12] = '\0';
  return text;
}

// The name beside, a dot and a random part. (Put together piece by piece: GCC 12 sees
// an overlap that is not there in a sum of strings.)
std::string NameBeside(const char* beside) {
  std::string name = beside;
  name += '.';
  name += RandomPart();
  return name;
}

// A file's identity: its volume and its index there.
bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) { return GetFileInformationByHandle(handle, info) != 0; }

}  // namespace

int SystemFileOps::Open(const char* path, bool forWriting, int* fd) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  HANDLE handle = CreateFileA(path, GENERIC_READ | (forWriting ? GENERIC_WRITE : 0),
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  // A device or a pipe in the file's place is no file of names or records.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kErrorNotRegularFile;
  }
  *fd = Keep(handle);
  return 0;
}

int SystemFileOps::Size(int fd, std::int64_t* size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(HandleOf(fd), &value)) return LastError();
  *size = value.QuadPart;
  return 0;
}

int SystemFileOps::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  OVERLAPPED at = At(offset);
  DWORD read = 0;
  if (!ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min<std::size_t>(count, kChunk)), &read, &at)) {
    if (GetLastError() != ERROR_HANDLE_EOF) return LastError();
    read = 0;
  }
  *got = read;
  return 0;
}

int SystemFileOps::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  OVERLAPPED at = At(offset);
  DWORD written = 0;
  if (!WriteFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min<std::size_t>(count, kChunk)), &written, &at)) {
    return LastError();
  }
  *put = written;
  return 0;
}

int SystemFileOps::Sync(int fd) { return FlushFileBuffers(HandleOf(fd)) ? 0 : LastError(); }

int SystemFileOps::Close(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  Handles()[static_cast<std::size_t>(fd)] = INVALID_HANDLE_VALUE;
  return CloseHandle(handle) ? 0 : LastError();
}

// The lock covers one byte far past any end of file: a lock on the file's
// own bytes would also keep this program's other handles from reading them.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffset = 0xFFFFFFFE;

int SystemFileOps::TryLock(int fd, bool* taken) {
  OVERLAPPED at{};
  at.Offset = kLockOffset;
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    *taken = true;
    return 0;
  }
  if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return LastError();
  *taken = false;
  return 0;
}

int SystemFileOps::SameFile(int fd, const char* path, bool* same) {
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!IdentityOf(HandleOf(fd), &opened)) return LastError();
  // Opened for no access at all, only to be looked at: nobody's use of the file is in the way.
  HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return static_cast<int>(error);
    *same = false;  // nothing there now, as while the game puts a new file in place
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = IdentityOf(named, &info);
  const int error = known ? 0 : LastError();
  CloseHandle(named);
  if (!known) return error;
  *same = info.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
          info.nFileIndexHigh == opened.nFileIndexHigh && info.nFileIndexLow == opened.nFileIndexLow;
  return 0;
}

// Windows keeps no permission bits; the backup gets the folder's access rights.
int SystemFileOps::Permissions(int fd, FileMode* mode) {
  if (HandleOf(fd) == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  *mode = FileMode{};
  return 0;
}

int SystemFileOps::CreateTemporary(const char* beside, int* fd, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = NameBeside(beside);
    HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      *fd = Keep(handle);
      *name = candidate;
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return LastError();
  }
  return ERROR_FILE_EXISTS;
}

// CreateTemporary always gives a name here.
int SystemFileOps::Link(int, const char*, std::string*) { return ERROR_NOT_SUPPORTED; }

int SystemFileOps::SetOwner(int, const FileMode&) { return 0; }
int SystemFileOps::SetBits(int, const FileMode&) { return 0; }
int SystemFileOps::SetAccess(int, const FileMode&) { return 0; }

// All of the file is data here.
int SystemFileOps::NextData(int, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) {
  *start = std::min(from, size);
  *end = size;
  return 0;
}

int SystemFileOps::SetSize(int fd, std::int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  return SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) ? 0 : LastError();
}

int SystemFileOps::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
  static std::vector<unsigned char> buffer(1024 * 1024);
  std::size_t got = 0;
  if (int error = Read(from, buffer.data(), std::min(count, buffer.size()), offset, &got); error != 0) return error;
  int error = 0;
  const std::size_t put = WriteAll(*this, to, buffer.data(), got, offset, &error);
  if (error != 0) return error;
  if (put < got) return ERROR_DISK_FULL;
  *copied = got;
  return 0;
}

int SystemFileOps::Rename(const char* from, const char* to) {
  // A scanner or a viewer that holds the old backup open keeps it only for a
  // moment: the rename is tried again for up to two seconds.
  constexpr int kRetryMs = 2000;
  constexpr int kStepMs = 50;
  for (int waited = 0;; waited += kStepMs) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
        waited >= kRetryMs) {
      return static_cast<int>(error);
    }
    Sleep(kStepMs);
    CheckTermination();
  }
}

int SystemFileOps::Remove(const char* path) { return DeleteFileA(path) ? 0 : LastError(); }

// The rename above is written through: there is no folder to sync.
int SystemFileOps::SyncFolder(const char*) { return 0; }

// Windows finds a name whatever its case already, so no entry that differs
// only in case is left to find once the name itself was not found.
int SystemFileOps::List(const char*, std::vector<std::string>* names) {
  names->clear();
  return 0;
}

bool SystemFileOps::NotFound(int error) const { return error == ERROR_FILE_NOT_FOUND; }

bool SystemFileOps::AccessDenied(int error) const { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

// A lock on a file's bytes is to be had on every file system Windows writes.
bool SystemFileOps::LocksRefused(int) const { return false; }

// Symbolic links need a privilege on Windows; the save is taken as it is.
int SystemFileOps::LeadsTo(const char*, const char*, bool* leads) {
  *leads = false;
  return 0;
}

void SystemFileOps::Inspect(const char* path, FileFacts* facts) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) facts->exists = false;
    return;
  }
  facts->exists = true;
  facts->folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts->writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace keldoran
