#include "failure/io_check.h"

#include <cstdio>
#include <iterator>

#include "failure/file_names.h"

namespace keldoran {
namespace {

constexpr const char* kSave = kSaveFileName;
constexpr const char* kItems = kItemListName;
constexpr const char* kTerminal = "terminal";
constexpr const char* kBackupFile = kBackupName;
constexpr const char* kBackupTemp = kBackupTempName;

const CallSiteInfo kCallSites[] = {
    {{Activity::kScreen, Call::kWrite}, kTerminal, "writing to the screen", "write"},
    {{Activity::kKeyboard, Call::kRead}, kTerminal, "reading a key", "read"},
    {{Activity::kSearch, Call::kList}, kSave, "searching for the name", "readdir"},
    {{Activity::kSearch, Call::kOpen}, kSave, "searching for the name", "open"},
    {{Activity::kSearch, Call::kSize}, kSave, "searching for the name", "fstat"},
    {{Activity::kSearch, Call::kRead}, kSave, "searching for the name", "pread"},
    {{Activity::kSearch, Call::kClose}, kSave, "searching for the name", "close"},
    {{Activity::kRoster, Call::kOpen}, kSave, "reading the party", "open"},
    {{Activity::kRoster, Call::kSize}, kSave, "reading the party", "fstat"},
    {{Activity::kRoster, Call::kRead}, kSave, "reading the party", "pread"},
    {{Activity::kRoster, Call::kClose}, kSave, "reading the party", "close"},
    {{Activity::kReadRecord, Call::kOpen}, kSave, "reading the character", "open"},
    {{Activity::kReadRecord, Call::kSize}, kSave, "reading the character", "fstat"},
    {{Activity::kReadRecord, Call::kRead}, kSave, "reading the character", "pread"},
    {{Activity::kReadRecord, Call::kClose}, kSave, "reading the character", "close"},
    {{Activity::kItemList, Call::kList}, kItems, "reading the item list", "readdir"},
    {{Activity::kItemList, Call::kOpen}, kItems, "reading the item list", "open"},
    {{Activity::kItemList, Call::kSize}, kItems, "reading the item list", "fstat"},
    {{Activity::kItemList, Call::kRead}, kItems, "reading the item list", "pread"},
    {{Activity::kItemList, Call::kClose}, kItems, "reading the item list", "close"},
    {{Activity::kSave, Call::kOpen}, kSave, "saving the character", "open"},
    {{Activity::kSave, Call::kLock}, kSave, "saving the character", "flock"},
    {{Activity::kSave, Call::kRead}, kSave, "saving the character", "pread"},
    {{Activity::kSave, Call::kWrite}, kSave, "saving the character", "pwrite"},
    {{Activity::kSave, Call::kSync}, kSave, "saving the character", "fsync"},
    {{Activity::kSave, Call::kCompare}, kSave, "saving the character", "compare"},
    {{Activity::kSave, Call::kClose}, kSave, "saving the character", "close"},
    {{Activity::kBackupRead, Call::kOpen}, kSave, "making the backup", "open"},
    {{Activity::kBackupRead, Call::kSize}, kSave, "making the backup", "fstat"},
    {{Activity::kBackupRead, Call::kClose}, kSave, "making the backup", "close"},
    {{Activity::kBackup, Call::kRemove}, kBackupTemp, "making the backup", "unlink"},
    {{Activity::kBackup, Call::kCreate}, kBackupFile, "making the backup", "open"},
    {{Activity::kBackup, Call::kChown}, kBackupFile, "making the backup", "fchown"},
    {{Activity::kBackup, Call::kChmod}, kBackupFile, "making the backup", "fchmod"},
    {{Activity::kBackup, Call::kCopy}, kBackupFile, "making the backup", "copy_file_range"},
    {{Activity::kBackup, Call::kSync}, kBackupFile, "making the backup", "fsync"},
    {{Activity::kBackup, Call::kClose}, kBackupFile, "making the backup", "close"},
    {{Activity::kBackup, Call::kRename}, kBackupFile, "making the backup", "rename"},
    {{Activity::kBackup, Call::kSyncFolder}, kBackupFile, "making the backup", "fsync"},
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

void CheckIo(int error, CallSite site) {
  if (error != 0) FailIo(error, site);
}

void FailIo(int error, CallSite site) { throw IoFailure{MapErrno(error), site, error}; }

void FailShortWrite(CallSite site) { throw IoFailure{kShortWriteCode, site, 0}; }

std::string FormatRuntimeError(const IoFailure& failure) {
  char text[64];
  const std::uint32_t location = failure.Location();
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure.code,
                static_cast<unsigned>(location >> 16), static_cast<unsigned>(location & 0xFFFFu));
  return text;
}

std::string DescribeFailure(const IoFailure& failure, const FoundNames& names) {
  const CallSiteInfo* info = FindCallSite(failure.site);
  std::string subject = info != nullptr ? info->subject : "file";
  if (info != nullptr && info->subject == kSave) subject = names.saveFile;
  if (info != nullptr && info->subject == kItems) subject = names.itemList;
  if (info != nullptr && info->subject == kBackupFile) subject = names.Backup();
  if (info != nullptr && info->subject == kBackupTemp) subject = names.BackupTemporary();
  std::string line = "keldoran: " + subject + ": ";
  if (failure.code == kShortWriteCode) {
    line += "the write stored fewer bytes than asked, or the disk is full";
  } else if (failure.error == kErrorNotRegularFile) {
    line += "not a regular file";
  } else if (failure.error == kErrorFileChanged) {
    line += "the file changed since it was read";
  } else {
    line += SystemMessage(failure.error);
  }
  if (info != nullptr) {
    line += " (";
    line += info->doing;
    line += ")";
  }
  if (!failure.candidates.empty()) {
    line += "\nkeldoran: these match " + subject + " ignoring case:";
    for (std::size_t i = 0; i < failure.candidates.size(); ++i) line += (i == 0 ? " " : ", ") + failure.candidates[i];
  }
  return line;
}

}  // namespace keldoran
