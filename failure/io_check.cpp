#include "failure/io_check.h"

#include <cstdio>
#include <iterator>

#include "failure/platform.h"

namespace keldoran {
namespace {

const CallSiteInfo kCallSites[] = {
    {{Activity::kScreen, Call::kWrite}, "writing to the screen", "write"},
    {{Activity::kKeyboard, Call::kRead}, "reading a key", "read"},
    {{Activity::kSearch, Call::kList}, "searching for the name", "readdir"},
    {{Activity::kSearch, Call::kOpen}, "searching for the name", "open"},
    {{Activity::kSearch, Call::kSize}, "searching for the name", "fstat"},
    {{Activity::kSearch, Call::kRead}, "searching for the name", "pread"},
    {{Activity::kSearch, Call::kClose}, "searching for the name", "close"},
    {{Activity::kRoster, Call::kOpen}, "reading the party", "open"},
    {{Activity::kRoster, Call::kSize}, "reading the party", "fstat"},
    {{Activity::kRoster, Call::kRead}, "reading the party", "pread"},
    {{Activity::kRoster, Call::kClose}, "reading the party", "close"},
    {{Activity::kReadRecord, Call::kOpen}, "reading the character", "open"},
    {{Activity::kReadRecord, Call::kSize}, "reading the character", "fstat"},
    {{Activity::kReadRecord, Call::kRead}, "reading the character", "pread"},
    {{Activity::kReadRecord, Call::kClose}, "reading the character", "close"},
    {{Activity::kItemList, Call::kList}, "reading the item list", "readdir"},
    {{Activity::kItemList, Call::kOpen}, "reading the item list", "open"},
    {{Activity::kItemList, Call::kSize}, "reading the item list", "fstat"},
    {{Activity::kItemList, Call::kRead}, "reading the item list", "pread"},
    {{Activity::kItemList, Call::kClose}, "reading the item list", "close"},
    {{Activity::kSave, Call::kOpen}, "saving the character", "open"},
    {{Activity::kSave, Call::kLock}, "saving the character", "flock, fcntl"},
    {{Activity::kSave, Call::kLockWait}, "saving the character", "flock, fcntl"},
    {{Activity::kSave, Call::kIdentity}, "saving the character", "fstat"},
    {{Activity::kSave, Call::kLinks}, "saving the character", "readlink"},
    {{Activity::kSave, Call::kRead}, "saving the character", "pread"},
    {{Activity::kSave, Call::kCompare}, "saving the character", "compare"},
    {{Activity::kSave, Call::kWrite}, "saving the character", "pwrite"},
    {{Activity::kSave, Call::kSync}, "saving the character", "fsync"},
    {{Activity::kSave, Call::kClose}, "saving the character", "close"},
    {{Activity::kBackupRead, Call::kSize}, "making the backup", "fstat"},
    {{Activity::kBackupRead, Call::kAccess}, "making the backup", "fgetxattr"},
    {{Activity::kBackupRead, Call::kExtents}, "making the backup", "lseek"},
    {{Activity::kBackup, Call::kCreate}, "making the backup", "open"},
    {{Activity::kBackup, Call::kChown}, "making the backup", "fchown"},
    {{Activity::kBackup, Call::kChmod}, "making the backup", "fchmod"},
    {{Activity::kBackup, Call::kAccess}, "making the backup", "fsetxattr"},
    {{Activity::kBackup, Call::kCopy}, "making the backup", "copy_file_range"},
    {{Activity::kBackup, Call::kSetSize}, "making the backup", "ftruncate"},
    {{Activity::kBackup, Call::kSync}, "making the backup", "fsync"},
    {{Activity::kBackup, Call::kLink}, "making the backup", "linkat"},
    {{Activity::kBackup, Call::kClose}, "making the backup", "close"},
    {{Activity::kBackup, Call::kRename}, "making the backup", "rename"},
    {{Activity::kBackup, Call::kSyncFolder}, "making the backup", "fsync"},
};

}  // namespace

const CallSiteInfo* CallSites(std::size_t* count) {
  *count = std::size(kCallSites);
  return kCallSites;
}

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

void CheckIo(int error, CallSite site, std::string_view path) {
  if (error != 0) FailIo(error, site, path);
}

void FailIo(int error, CallSite site, std::string_view path) {
  IoFailure failure{ReportCode(error), site, error};
  failure.path = path;
  throw failure;
}

void FailShortWrite(CallSite site, std::string_view path) {
  IoFailure failure{kShortWriteCode, site, 0};
  failure.path = path;
  throw failure;
}

std::string FormatRuntimeError(const IoFailure& failure) {
  char text[64];
  const std::uint32_t location = failure.Location();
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
