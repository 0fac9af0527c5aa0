#include "savedata/save_write.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "console/signals.h"
#include "savedata/backup.h"

namespace keldoran {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLockStepMs = 50;
// A name replaced again and again, by a game that saves without end: the
// save gives up after this many files rather than chase them for good.
constexpr int kReplacedLimit = 8;

constexpr CallSite Site(Call call) { return CallSite{Activity::kSave, call}; }

int MsBetween(Clock::time_point from, Clock::time_point to) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}
int MsLeft(Clock::time_point until) { return MsBetween(Clock::now(), until); }

// The files found in the save's place since the save began.
struct Replacements {
  const std::string& saveName;
  int count = 0;
  void Another() {
    if (++count == kReplacedLimit) FailIo(kErrorFileChanged, Site(Call::kIdentity), saveName);
  }
};

// Another run's save holds the lock through its backup and its write; this
// one waits its turn, noticing the interrupt key and a request to end as
// every wait does, until the time is up.
void WaitForLock(Console& console, OpenFile& file, Clock::time_point until) {
  for (;;) {
    bool taken = false;
    file.Check(file.ops().TryLock(file.fd(), &taken), Call::kLock);
    if (taken) {
      CheckTermination();
      return;
    }
    console.device.Poll();
    CheckInterrupt(console);
    if (MsLeft(until) <= 0) {
      IoFailure failure{ReportCode(kErrorLocked), Site(Call::kLockWait), kErrorLocked};
      failure.path = file.path();
      failure.note = "nothing was written; close the program that keeps it locked and save again";
      throw failure;
    }
    Delay(console, std::min(kLockStepMs, MsLeft(until)));
  }
}

// Whether the save's name still names the file that was opened.
bool StillNamed(OpenFile& file) {
  bool same = false;
  file.Check(file.ops().SameFile(file.fd(), file.path().c_str(), &same), Call::kIdentity);
  return same;
}

// The save file, opened by its name and locked, once the name is known to
// name the locked file: a file put in its place meanwhile is opened instead.
void OpenLocked(Console& console, GameFiles& files, std::optional<OpenFile>& file, Clock::time_point until,
                Replacements& replaced) {
  for (;;) {
    file.reset();  // which gives back the lock of a file that is no longer the save
    file.emplace(files.ops, files.saveFile, true, Activity::kSave);
    WaitForLock(console, *file, until);
    if (StillNamed(*file)) return;
    replaced.Another();
  }
}

// Reads the record's place again into now: unless it still holds every byte
// this run last read or wrote there, the file changed under the editor.
void CheckUnchanged(OpenFile& file, std::int64_t offset, const RecordSnapshot& seen, std::uint8_t* now) {
  const std::size_t got = file.Read(now, seen.count, offset);
  if (got < seen.count || std::memcmp(now, seen.bytes.data(), seen.count) != 0) {
    FailIo(kErrorFileChanged, file.Site(Call::kCompare), file.path());
  }
}

// Writes the record, and syncs it; a write refused part way puts back what
// was there, so that the record is not left half new, half old.
void WriteRecord(OpenFile& file, std::int64_t offset, const std::uint8_t* record, const std::uint8_t* original,
                 std::size_t count, const std::string& backupName) {
  FileOps& ops = file.ops();
  int error = 0;
  const std::size_t written = WriteAll(ops, file.fd(), record, count, offset, &error);
  if (written == count) {
    file.Check(ops.Sync(file.fd()), Call::kSync);
    return;
  }
  int restoreError = 0;
  const bool restored = WriteAll(ops, file.fd(), original, written, offset, &restoreError) == written &&
                        ops.Sync(file.fd()) == 0;
  IoFailure failure{error != 0 ? ReportCode(error) : kShortWriteCode, file.Site(Call::kWrite), error};
  failure.path = file.path();
  if (!restored) {
    failure.note = "the character's record in " + file.path() + " may be half written; " + backupName +
                   " holds the save as it was before this run";
  }
  throw failure;
}

}  // namespace

void WriteCharacter(Console& console, GameFiles& files, std::int64_t offset, const CharacterRecord& record,
                    RecordSnapshot& seen, bool makeBackup) {
  WriteAt(console, "SAVING", 36, 23, colours::kBlinkingWhite);
  // The lock and the backup are taken during the wait, which gets no longer
  // unless they take longer.
  const auto start = Clock::now();
  UpdateScreen(console);
  const auto until = start + std::chrono::milliseconds(kLockWaitMs);
  std::optional<OpenFile> file;
  Replacements replaced{files.saveFile};
  bool waited = false;
  for (;;) {
    OpenLocked(console, files, file, until, replaced);
    // What the file holds now, also to put back if the device refuses part of the write.
    std::uint8_t original[kRecordSize];
    // A save that would fail leaves the backup of the save as it was before.
    CheckUnchanged(*file, offset, seen, original);
    if (makeBackup) {
      MakeBackup(*file, files.Backup());
      makeBackup = false;
      CheckTermination();
    }
    if (!waited) {
      Delay(console, std::max(0, kSaveWaitMs - MsBetween(start, Clock::now())));
      waited = true;
    }
    // The game may have saved during the wait, a new file in the old one's
    // place: the record goes into the file that the name holds now, or nowhere.
    if (!StillNamed(*file)) {
      replaced.Another();
      continue;
    }
    CheckUnchanged(*file, offset, seen, original);
    // The last moment at which a request to end still leaves the file as it was.
    CheckTermination();
    WriteRecord(*file, offset, record.bytes.data(), original, seen.count, files.Backup());
    // Put in its place while being written: into the new file too, or 116.
    if (StillNamed(*file)) break;
    replaced.Another();
  }
  std::memcpy(seen.bytes.data(), record.bytes.data(), seen.count);
  file->Close();  // which gives the lock back

  WriteAt(console, "      ", 36, 23, colours::kBlack);
}

}  // namespace keldoran
