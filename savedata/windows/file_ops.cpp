// The file operations on Windows. Error codes are the system's own, which are
// the DOS ones (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied). Every name goes to the system through its wide calls, so
// that a name outside the code page is reached too.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/signals.h"
#include "failure/windows/utf16.h"
#include "savedata/file_ops.h"
#include "savedata/platform.h"

namespace keldoran {
namespace {

// Descriptors are indexes into a table of handles, each with whether it
// holds the save's lock.
struct HandleEntry {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool locked = false;
};

std::vector<HandleEntry>& Handles() {
  static std::vector<HandleEntry> handles;
  return handles;
}

int Keep(HANDLE handle) {
  std::vector<HandleEntry>& handles = Handles();
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (handles[i].handle == INVALID_HANDLE_VALUE) {
      handles[i] = HandleEntry{handle, false};
      return static_cast<int>(i);
    }
  }
  handles.push_back(HandleEntry{handle, false});
  return static_cast<int>(handles.size() - 1);
}

HandleEntry* EntryOf(int fd) {
  std::vector<HandleEntry>& handles = Handles();
  return fd >= 0 && static_cast<std::size_t>(fd) < handles.size() ? &handles[static_cast<std::size_t>(fd)] : nullptr;
}

HANDLE HandleOf(int fd) {
  const HandleEntry* entry = EntryOf(fd);
  return entry != nullptr ? entry->handle : INVALID_HANDLE_VALUE;
}

std::wstring Wide(const char* name) { return Utf16(name); }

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
  const std::wstring name = Wide(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | (forWriting ? GENERIC_WRITE : 0),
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

// A read of bytes that another program has locked (another run's save holds
// the lock over the whole file for its few seconds) waits for them as long
// as a save waits for a lock, then fails.
constexpr int kLockedReadWaitMs = 10000;
constexpr int kLockedReadStepMs = 50;

int SystemFileOps::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  for (int waited = 0;; waited += kLockedReadStepMs) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    if (ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min<std::size_t>(count, kChunk)), &read, &at)) {
      *got = read;
      return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) {
      *got = 0;
      return 0;
    }
    if (error != ERROR_LOCK_VIOLATION || waited >= kLockedReadWaitMs) return LastError();
    Sleep(kLockedReadStepMs);
    CheckTermination();
  }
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

// The lock covers every byte a file can have, from offset 0 on, so that
// another program's lock over any part of the save is waited for. Windows'
// locks are mandatory: while it is held, only the locking handle reads and
// writes the file, so the save does all its work through that one handle,
// and the program reads the save through no other meanwhile.
constexpr DWORD kWholeFile = MAXDWORD;

int SystemFileOps::Close(int fd) {
  HandleEntry* entry = EntryOf(fd);
  if (entry == nullptr || entry->handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  const HandleEntry closing = *entry;
  *entry = HandleEntry{};
  // Given back at once: a handle's locks are only given back some time
  // after it is closed, and the next open of the save must not meet them.
  if (closing.locked) {
    OVERLAPPED at{};
    UnlockFileEx(closing.handle, 0, kWholeFile, kWholeFile, &at);
  }
  return CloseHandle(closing.handle) ? 0 : LastError();
}

int SystemFileOps::TryLock(int fd, bool* taken) {
  HandleEntry* entry = EntryOf(fd);
  if (entry == nullptr || entry->handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (entry->locked) {
    *taken = true;
    return 0;
  }
  OVERLAPPED at{};
  if (LockFileEx(entry->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kWholeFile, kWholeFile, &at)) {
    entry->locked = true;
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
  HANDLE named = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

// The attributes a backup takes from the save: who may change it and who
// sees it. (The others are the system's to set, or say how it is stored.)
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Windows keeps no permission bits: the backup gets the folder's access
// rights, and the save's attributes.
int SystemFileOps::Permissions(int fd, FileMode* mode) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IdentityOf(HandleOf(fd), &info)) return LastError();
  *mode = FileMode{};
  mode->attributes = info.dwFileAttributes & kCopiedAttributes;
  return 0;
}

int SystemFileOps::CreateTemporary(const char* beside, int* fd, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = NameBeside(beside);
    HANDLE handle = CreateFileW(Wide(candidate.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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

// The attributes of the mode, read-only too: the handle, opened for writing
// before, still writes the copy.
int SystemFileOps::SetBits(int fd, const FileMode& mode) {
  FILE_BASIC_INFO basic{};  // the times left as they are
  basic.FileAttributes = mode.attributes != 0 ? mode.attributes & kCopiedAttributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &basic, sizeof basic) ? 0 : LastError();
}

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

namespace {

// Windows replaces and removes no read-only file: its attribute is cleared
// first. The attributes the file had, to put back if it stays, or
// INVALID_FILE_ATTRIBUTES where nothing was cleared.
DWORD ClearReadOnly(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return INVALID_FILE_ATTRIBUTES;
  }
  const DWORD cleared = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesW(name.c_str(), cleared != 0 ? cleared : FILE_ATTRIBUTE_NORMAL) ? attributes
                                                                                          : INVALID_FILE_ATTRIBUTES;
}

void PutBack(const std::wstring& name, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(name.c_str(), attributes);
}

}  // namespace

int SystemFileOps::Rename(const char* from, const char* to) {
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  const DWORD targetAttributes = ClearReadOnly(target);
  // A scanner or a viewer that holds the old backup open keeps it only for a
  // moment: the rename is tried again for up to two seconds.
  constexpr int kRetryMs = 2000;
  constexpr int kStepMs = 50;
  for (int waited = 0;; waited += kStepMs) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
        waited >= kRetryMs) {
      PutBack(target, targetAttributes);
      return static_cast<int>(error);
    }
    Sleep(kStepMs);
    if (TerminationSignal() != 0) PutBack(target, targetAttributes);
    CheckTermination();
  }
}

int SystemFileOps::Remove(const char* path) {
  const std::wstring name = Wide(path);
  const DWORD attributes = ClearReadOnly(name);
  if (DeleteFileW(name.c_str())) return 0;
  const int error = LastError();
  PutBack(name, attributes);
  return error;
}

// The rename above is written through: there is no folder to sync.
int SystemFileOps::SyncFolder(const char*) { return 0; }

// Windows finds a name whatever its case, but a folder may be told to tell
// case apart (as one made by Linux programs under Windows is).
int SystemFileOps::List(const char* folder, std::vector<std::string>* names) {
  names->clear();
  std::wstring pattern = Wide(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
  int error = 0;
  for (;;) {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names->push_back(Utf8(name));
    if (!FindNextFileW(search, &entry)) {
      if (GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
      break;
    }
  }
  FindClose(search);
  return error;
}

// The folder's own entry for the name: where the system matched its case,
// the name as the folder holds it.
bool SystemFileOps::StoredName(const char* path, std::string* name) {
  const std::wstring asked = Wide(path);
  if (asked.find_first_of(L"*?<>\"") != std::wstring::npos) return false;  // a pattern, not one name
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(asked.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // Only the last part of the name is the entry's.
  const std::size_t cut = asked.find_last_of(L"\\/:");
  const std::wstring stored =
      (cut == std::wstring::npos ? std::wstring() : asked.substr(0, cut + 1)) + entry.cFileName;
  // Found by its short name: another file's long one.
  if (CompareStringOrdinal(stored.c_str(), -1, asked.c_str(), -1, TRUE) != CSTR_EQUAL) return false;
  *name = Utf8(stored);
  return true;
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
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) facts->exists = false;
    return;
  }
  facts->exists = true;
  facts->folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts->writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace keldoran
