/*
 * Turns a failed I/O call into an exception and later into words for the user. CheckIo and FailIo
 * map the system's error number to a report code with MapErrno and throw it together with the call
 * site and the original number. Whoever catches the IoFailure can get the numeric report from
 * FormatRuntimeError and a readable line from DescribeFailure, which looks the site up in the
 * table. MapErrno and SystemMessage exist once for Windows and once for other systems; the rest is
 * shared.
 */
#include "console/io_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#endif

namespace keldoran {
namespace {

// Names for the messages only; nothing here opens these files.
constexpr const char* kSave = "savegame.dbs";
constexpr const char* kItems = "equiplis.dat";
constexpr const char* kTerminal = "terminal";
constexpr const char* kBackupFile = "savegame.dbs.bak";

// A row holds the call site, the file or device to name, the activity in words and the name of the
// call. The lookup takes the first match, so a pair of activity and call should stand here once.
// The backup has two activities because its failures can concern either file: kBackupRead names
// the save file, kBackup the copy. Two of its rows say fsync, and only the call kind tells the
// file from the folder.
const CallSiteInfo kCallSites[] = {
    {{Activity::kScreen, Call::kWrite}, kTerminal, "writing to the screen", "write"},
    {{Activity::kKeyboard, Call::kRead}, kTerminal, "reading a key", "read"},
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
    {{Activity::kItemList, Call::kOpen}, kItems, "reading the item list", "open"},
    {{Activity::kItemList, Call::kSize}, kItems, "reading the item list", "fstat"},
    {{Activity::kItemList, Call::kRead}, kItems, "reading the item list", "pread"},
    {{Activity::kItemList, Call::kClose}, kItems, "reading the item list", "close"},
    {{Activity::kSave, Call::kOpen}, kSave, "saving the character", "open"},
    {{Activity::kSave, Call::kSize}, kSave, "saving the character", "fstat"},
    {{Activity::kSave, Call::kRead}, kSave, "saving the character", "pread"},
    {{Activity::kSave, Call::kWrite}, kSave, "saving the character", "pwrite"},
    {{Activity::kSave, Call::kSync}, kSave, "saving the character", "fsync"},
    {{Activity::kSave, Call::kCompare}, kSave, "saving the character", "compare"},
    {{Activity::kSave, Call::kClose}, kSave, "saving the character", "close"},
    {{Activity::kBackupRead, Call::kOpen}, kSave, "making the backup", "open"},
    {{Activity::kBackupRead, Call::kSize}, kSave, "making the backup", "fstat"},
    {{Activity::kBackupRead, Call::kClose}, kSave, "making the backup", "close"},
    {{Activity::kBackup, Call::kRemove}, kBackupFile, "making the backup", "unlink"},
    {{Activity::kBackup, Call::kCreate}, kBackupFile, "making the backup", "open"},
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
  // A site without a row is no error: DescribeFailure then says "file" and leaves out the
  // activity.
  return nullptr;
}

#ifdef _WIN32
// Windows reports the DOS codes themselves; a full disk is 101.
int MapErrno(int error) {
  switch (error) {
    // These two values are the program's own, not the system's, so they are given codes here
    // instead of passing through.
    case kErrorNotRegularFile: return 5;
    case kErrorFileChanged: return kFileChangedCode;
    // Windows has two numbers for a full disk, 112 and 39. Both must become the short-write code,
    // or DescribeFailure would treat them as different failures.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kShortWriteCode;
    default: break;
  }
  // Other numbers pass unchanged while they fit the report: 32 stays 32, but 1224 becomes 255.
  if (error <= 0 || error > 255) return 255;
  return error;
}

// The system's own words for its error number.
static std::string SystemMessage(int error) {
  char text[256] = "";
  // No arguments are passed, so inserts such as %1 must be left alone. On failure the length is 0,
  // the message is empty, and the number itself is given below.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end with a full stop and a line break. They are cut off because
  // DescribeFailure adds the activity on the same line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}
#else
// The system's own words for its error number.
static std::string SystemMessage(int error) { return std::strerror(error); }

int MapErrno(int error) {
  // Several errors share one code: both limits on open files give 4, and a refused permission, a
  // read-only file system and a folder all give 5.
  switch (error) {
    case kErrorNotRegularFile: return 5;
    case kErrorFileChanged: return kFileChangedCode;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    // A full disk and a used-up quota count as a short write, so they get the same report as a
    // write that stored too little.
    case ENOSPC:
    case EDQUOT: return kShortWriteCode;
    default: break;
  }
  // The report has three digits; an exit status has eight bits.
  if (error <= 0 || error > 255) return 255;
  // An error not listed above keeps its own number, so it can coincide with a mapped code: EIO is
  // 5 on Linux, the same as a refused permission.
  return error;
}
#endif

void CheckIo(int error, CallSite site) {
  // Takes the error as an argument and does not look at errno, so the caller must pass on the
  // number it got.
  if (error != 0) FailIo(error, site);
}

// The original number travels along because the code alone cannot be turned back into the system's
// message.
void FailIo(int error, CallSite site) { throw IoFailure{MapErrno(error), site, error}; }

// The system reported no error here, so the number is 0 and the code alone tells what happened.
void FailShortWrite(CallSite site) { throw IoFailure{kShortWriteCode, site, 0}; }

std::string FormatRuntimeError(const IoFailure& failure) {
  char text[64];
  const std::uint32_t location = failure.Location();
  // The high and low halves of the location are printed as four hex digits each: code 5 at
  // 0x00030012 reads "Runtime error 005 at 0003:0012."
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure.code,
                static_cast<unsigned>(location >> 16), static_cast<unsigned>(location & 0xFFFFu));
  return text;
}

std::string DescribeFailure(const IoFailure& failure) {
  const CallSiteInfo* info = FindCallSite(failure.site);
  std::string line = "keldoran: ";
  line += info != nullptr ? info->subject : "file";
  line += ": ";
  // The code is tested before the error number, since a short write carries 0, for which the
  // system's words would describe no failure. A missing save file reads "keldoran: savegame.dbs:
  // No such file or directory (reading the party)" on Linux.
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
  return line;
}

}  // namespace keldoran
