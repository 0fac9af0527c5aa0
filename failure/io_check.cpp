#include "failure/io_check.h"

#include <cstdio>
#include <iterator>

#include "failure/platform.h"

namespace keldoran {
namespace {

// Unix calls every site; Windows all but those where it keeps no such thing
// (owners, access lists, holes, links, a folder's sync).
const CallSiteInfo kCallSites[] = {
    {{Activity::kScreen, Call::kWrite}, "writing to the screen", "write", "WriteConsoleOutput, SetConsoleCursorPosition"},
    {{Activity::kKeyboard, Call::kRead}, "reading a key", "read", "ReadConsoleInput"},
    {{Activity::kSearch, Call::kList}, "searching for the name", "readdir", "FindFirstFile, FindNextFile"},
    {{Activity::kSearch, Call::kOpen}, "searching for the name", "open", "GetFileAttributes, CreateFile"},
    {{Activity::kSearch, Call::kSize}, "searching for the name", "fstat", "GetFileSizeEx"},
    {{Activity::kSearch, Call::kRead}, "searching for the name", "pread", "ReadFile"},
    {{Activity::kSearch, Call::kClose}, "searching for the name", "close", "CloseHandle"},
    {{Activity::kRoster, Call::kOpen}, "reading the party", "open", "GetFileAttributes, CreateFile"},
    {{Activity::kRoster, Call::kSize}, "reading the party", "fstat", "GetFileSizeEx"},
    {{Activity::kRoster, Call::kRead}, "reading the party", "pread", "ReadFile"},
    {{Activity::kRoster, Call::kClose}, "reading the party", "close", "CloseHandle"},
    {{Activity::kReadRecord, Call::kOpen}, "reading the character", "open", "GetFileAttributes, CreateFile"},
    {{Activity::kReadRecord, Call::kSize}, "reading the character", "fstat", "GetFileSizeEx"},
    {{Activity::kReadRecord, Call::kRead}, "reading the character", "pread", "ReadFile"},
    {{Activity::kReadRecord, Call::kClose}, "reading the character", "close", "CloseHandle"},
    {{Activity::kItemList, Call::kList}, "reading the item list", "readdir", "FindFirstFile, FindNextFile"},
    {{Activity::kItemList, Call::kOpen}, "reading the item list", "open", "GetFileAttributes, CreateFile"},
    {{Activity::kItemList, Call::kSize}, "reading the item list", "fstat", "GetFileSizeEx"},
    {{Activity::kItemList, Call::kRead}, "reading the item list", "pread", "ReadFile"},
    {{Activity::kItemList, Call::kClose}, "reading the item list", "close", "CloseHandle"},
    {{Activity::kSave, Call::kOpen}, "saving the character", "open", "GetFileAttributes, CreateFile"},
    {{Activity::kSave, Call::kLock}, "saving the character", "flock, fcntl", "LockFileEx"},
    {{Activity::kSave, Call::kLockWait}, "saving the character", "flock, fcntl", "LockFileEx, held by another for 10 seconds"},
    {{Activity::kSave, Call::kIdentity}, "saving the character", "fstat", "GetFileInformationByHandle"},
    {{Activity::kSave, Call::kLinks}, "saving the character", "readlink", nullptr},
    {{Activity::kSave, Call::kRead}, "saving the character", "pread", "ReadFile"},
    {{Activity::kSave, Call::kCompare}, "saving the character", "compare", "compare"},
    {{Activity::kSave, Call::kWrite}, "saving the character", "pwrite", "WriteFile"},
    {{Activity::kSave, Call::kSync}, "saving the character", "fsync", "FlushFileBuffers"},
    {{Activity::kSave, Call::kClose}, "saving the character", "close", "CloseHandle"},
    {{Activity::kBackupRead, Call::kSize}, "making the backup", "fstat", "GetFileSizeEx"},
    {{Activity::kBackupRead, Call::kAccess}, "making the backup", "fgetxattr", "GetFileInformationByHandle"},
    {{Activity::kBackupRead, Call::kExtents}, "making the backup", "lseek", nullptr},
    {{Activity::kBackup, Call::kCreate}, "making the backup", "open", "CreateFile"},
    {{Activity::kBackup, Call::kChown}, "making the backup", "fchown", nullptr},
    {{Activity::kBackup, Call::kChmod}, "making the backup", "fchmod", "SetFileInformationByHandle, FileBasicInfo"},
    {{Activity::kBackup, Call::kAccess}, "making the backup", "fsetxattr", nullptr},
    {{Activity::kBackup, Call::kCopy}, "making the backup", "copy_file_range", "ReadFile, WriteFile"},
    {{Activity::kBackup, Call::kSetSize}, "making the backup", "ftruncate", "SetFileInformationByHandle, FileEndOfFileInfo"},
    {{Activity::kBackup, Call::kSync}, "making the backup", "fsync", "FlushFileBuffers"},
    {{Activity::kBackup, Call::kLink}, "making the backup", "linkat", nullptr},
    {{Activity::kBackup, Call::kClose}, "making the backup", "close", "CloseHandle"},
    {{Activity::kBackup, Call::kRename}, "making the backup", "rename", "MoveFileEx"},
    {{Activity::kBackup, Call::kSyncFolder}, "making the backup", "fsync", nullptr},
};

}  // namespace

// The array is static: the pointer stays valid for the whole run and is not to be freed. The count
// must not be null.
const CallSiteInfo* CallSites(std::size_t* count) {
  *count = std::size(kCallSites);
  return kCallSites;
}

// Returns null for a site without a row, which callers must allow for.
const CallSiteInfo* FindCallSite(CallSite site) {
  for (const CallSiteInfo& info : kCallSites) {
    if (info.site == site) return &info;
  }
  return nullptr;
}

int ReportCode(int error) {
  switch (error) {
    case kErrorNotRegularFile:
    case kErrorLinksToBackup:
    case kErrorRightsNotKept: return 5;
    case kErrorFileChanged: return kFileChangedCode;
    case kErrorLocked: return kLockedCode;
    default: return ReportCodeOfSystemError(error);
  }
}

// Zero means success and returns quietly, so a call's result can be passed straight in; anything
// else throws and does not come back.
void CheckIo(int error, CallSite site, std::string_view path) {
  if (error != 0) FailIo(error, site, path);
}

// Keeps both the report code and the raw error: FormatRuntimeError prints the first,
// DescribeFailure picks its words mainly by the second. The path is copied into the failure, so
// the caller's view need not outlive the throw.
void FailIo(int error, CallSite site, std::string_view path) {
  IoFailure failure{ReportCode(error), site, error};
  failure.path = path;
  throw failure;
}

// There is no system error to report, so the error is 0 and the code alone marks the case.
void FailShortWrite(CallSite site, std::string_view path) {
  IoFailure failure{kShortWriteCode, site, 0};
  failure.path = path;
  throw failure;
}

std::string FormatRuntimeError(const IoFailure& failure) {
  char text[64];
  const std::uint32_t location = failure.Location();
  // The location is split into two 16-bit halves: code 5 at 0x00120034 gives "Runtime error 005 at
  // 0012:0034."
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure.code,
                static_cast<unsigned>(location >> 16), static_cast<unsigned>(location & 0xFFFFu));
  return text;
}

std::vector<std::string> DescribeFailure(const IoFailure& failure) {
  const CallSiteInfo* info = FindCallSite(failure.site);
  const std::string subject = failure.path.empty() ? "file" : failure.path;
  std::string line = "keldoran: " + subject + ": ";
  if (failure.code == kShortWriteCode) {
    line += "the write stored fewer bytes than asked, or the disk is full";
  } else if (failure.error == kErrorNotRegularFile) {
    line += "not a regular file";
  } else if (failure.error == kErrorFileChanged) {
    line += "the file changed since it was read";
  } else if (failure.error == kErrorLocked) {
    line += "another program holds a lock on it";
  } else if (failure.error == kErrorLinksToBackup) {
    line += "its name leads through a symbolic link to its own backup";
  } else if (failure.error == kErrorRightsNotKept) {
    line += "its file system would let more users read or write it than the save";
  } else {
    line += SystemErrorWords(failure.error);
  }
  if (info != nullptr) {
    line += " (";
    line += info->doing;
    line += ")";
  }
  std::vector<std::string> lines{line};
  if (!failure.candidates.empty()) {
    std::string matches = "keldoran: these match " + subject + " ignoring case:";
    for (std::size_t i = 0; i < failure.candidates.size(); ++i) matches += (i == 0 ? " " : ", ") + failure.candidates[i];
    lines.push_back(matches);
  }
  if (!failure.note.empty()) lines.push_back("keldoran: " + failure.note);
  return lines;
}

}  // namespace keldoran
