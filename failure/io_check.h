// The one failure path: every I/O result goes through CheckIo, which turns a
// failure into an IoFailure carrying the report's code and the call site.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keldoran {

// Code for a write that stored fewer bytes than asked (a full device).
constexpr int kShortWriteCode = 101;
// Code for a save file that changed under the editor: the program's own, the
// same on every system (Linux's ESTALE, which other systems number otherwise).
constexpr int kFileChangedCode = 116;
// Code for a save file that another program keeps locked: DOS's lock violation.
constexpr int kLockedCode = 33;

// Failures of the program's own, beside the system's error numbers.
constexpr int kErrorNotRegularFile = 0x10001;  // a folder, FIFO, device or socket: code 5
constexpr int kErrorFileChanged = 0x10002;     // the record's place no longer holds what was read there: code 116
constexpr int kErrorLocked = 0x10003;          // another program held the save's lock for the whole wait: code 33
constexpr int kErrorLinksToBackup = 0x10004;   // the save's name leads through symbolic links to its backup's: code 5
constexpr int kErrorRightsNotKept = 0x10005;   // the backup's file system would grant more than the save: code 5

// What the program was doing when a call failed. The value is the segment of
// the report's location, so it must never change once released.
enum class Activity : std::uint16_t {
  kScreen = 0x0001,     // writing to the terminal
  kKeyboard = 0x0002,   // reading a key
  kSearch = 0x0010,     // searching the save file for the name
  kRoster = 0x0011,     // reading the party's names
  kReadRecord = 0x0012, // reading one character
  kItemList = 0x0013,   // reading the item list
  kSave = 0x0014,       // writing one character back
  kBackupRead = 0x0015, // reading the save file for its backup
  kBackup = 0x0016,     // writing the backup
};

// Which call failed: the offset of the report's location.
enum class Call : std::uint16_t {
  kOpen = 0x0001,
  kSize = 0x0002,
  kRead = 0x0003,
  kWrite = 0x0004,
  kSync = 0x0005,
  kClose = 0x0006,
  kCreate = 0x0007,
  kCopy = 0x0008,
  kRename = 0x0009,
  kSyncFolder = 0x000A,
  kRemove = 0x000B,
  kCompare = 0x000C,  // the record read back before it is overwritten
  kLock = 0x000D,
  kChown = 0x000E,
  kChmod = 0x000F,
  kList = 0x0010,      // the folder's entries, for a name that differs in case
  kIdentity = 0x0011,  // whether the name still names the file that was opened and locked
  kLockWait = 0x0012,  // the lock, waited for in vain
  kLink = 0x0013,      // the name given to the backup's copy, made without one
  kSetSize = 0x0014,   // the copy's length, past its last hole
  kAccess = 0x0015,    // the access list (ACL) read or given
  kExtents = 0x0016,   // where the file holds data and where holes
  kLinks = 0x0017,     // the symbolic links the save's name leads through
};

struct CallSite {
  Activity activity;
  Call call;
  bool operator==(const CallSite&) const = default;
};

// One row of the table of call sites: the report's location and the words of
// the line on standard error. The file is the failure's own (IoFailure::path).
struct CallSiteInfo {
  CallSite site;
  const char* doing;        // what the program was doing, as the user sees it
  const char* call;         // the system call, for the manual
  const char* windowsCall;  // Windows' own, for its manual; null where Windows makes none
};

// Every call site the report can name, in the order of the manual's table.
const CallSiteInfo* CallSites(std::size_t* count);
// The row of a call site; null for one the table does not have.
const CallSiteInfo* FindCallSite(CallSite site);

struct IoFailure {
  int code = 0;       // error code of the report, 1..255
  CallSite site{};    // the failing call
  int error = 0;      // the system's error number; 0 for a short write
  // A file not found because several entries match its name ignoring case.
  std::vector<std::string> candidates{};
  std::string path{};  // what the call touched: a file's name, or "terminal"
  std::string note{};  // what is left, where the failure leaves more than its words say (one line)
  std::uint32_t Location() const {
    return static_cast<std::uint32_t>(site.activity) << 16 | static_cast<std::uint32_t>(site.call);
  }
};

// Ends the program without a report: the interrupt key (255) or a signal.
struct ProgramExit {
  int status;
  int signal = 0;  // the signal to re-raise after restoring the terminal, or 0
};

// The report's code for an error number: the system's own or the program's.
int ReportCode(int error);

// Throws IoFailure for the call site, on what it touched, when error is not 0.
void CheckIo(int error, CallSite site, std::string_view path);
// Throws IoFailure for a write that stored fewer bytes than asked.
[[noreturn]] void FailShortWrite(CallSite site, std::string_view path);
[[noreturn]] void FailIo(int error, CallSite site, std::string_view path);

// "Runtime error NNN at XXXX:XXXX."
std::string FormatRuntimeError(const IoFailure& failure);
// "keldoran: savegame.dbs: No such file or directory (searching for the name)",
// naming the file that the failing call touched; further lines name the
// candidates and what is left (the note, one line). The lines come apart, so
// that the edge that prints them can escape every line break a name holds.
std::vector<std::string> DescribeFailure(const IoFailure& failure);

}  // namespace keldoran
