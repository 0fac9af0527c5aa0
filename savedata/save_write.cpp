#include "savedata/save_write.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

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

// What the file under the save's name holds at a record's place, as far as
// this save knows: what it held before (nothing of this save is there), the
// new bytes, or it is not known (a write or its sync went wrong, or the file
// written was replaced and the one in its place not yet read).
enum class Holds { kBefore, kNew, kNotKnown };

// One record of the save, with what its place held when last read.
struct Place {
  RecordWrite* write;
  std::uint8_t before[kRecordSize] = {};
  Holds holds = Holds::kBefore;
  std::size_t written = 0;  // bytes written into the file being saved into
  std::size_t Count() const { return write->seen->count; }
  const std::uint8_t* New() const { return write->record->bytes.data(); }
};

// The files found in the save's place since the save began.
struct Replacements {
  const std::string& saveName;
  int count = 0;
  void Another() {
    if (++count == kReplacedLimit) FailIo(kErrorFileChanged, Site(Call::kIdentity), saveName);
  }
};

// Both kinds of lock, or the one the file system grants; a file system that
// refuses both is named in the words, with what to do.
bool TryLocks(OpenFile& file) {
  bool taken = false;
  const int error = file.ops().TryLock(file.fd(), &taken);
  if (error != 0) {
    IoFailure failure{ReportCode(error), file.Site(Call::kLock), error};
    failure.path = file.path();
    if (file.ops().LocksRefused(error)) {
      failure.note = "nothing was written: the file system that holds " + file.path() +
                     " refuses locks; copy the game's folder to a local disk, edit it there and copy it back";
    }
    throw failure;
  }
  return taken;
}

// Another run's save, or another program, holds a lock; this one waits its
// turn, the interrupt key and a request to end noticed meanwhile, until the
// time is up.
void WaitForLock(Progress& progress, OpenFile& file, Clock::time_point until) {
  for (;;) {
    if (TryLocks(file)) {
      CheckTermination();
      return;
    }
    progress.WaitingForLock();
    if (MsLeft(until) <= 0) {
      IoFailure failure{ReportCode(kErrorLocked), Site(Call::kLockWait), kErrorLocked};
      failure.path = file.path();
      failure.note = "nothing was written; close the program that keeps it locked and save again";
      throw failure;
    }
    progress.Pause(std::min(kLockStepMs, MsLeft(until)));
  }
}

// Whether the save's name still names the file that was opened.
bool StillNamed(OpenFile& file) {
  bool same = false;
  file.Check(file.ops().SameFile(file.fd(), file.path().c_str(), &same), Call::kIdentity);
  return same;
}

// The backup is renamed over its name: a save whose name leads there through
// symbolic links would lose the file it is, and be written into its backup.
void RefuseLinkToBackup(OpenFile& file, const std::string& backupName) {
  bool leads = false;
  file.Check(file.ops().LeadsTo(file.path().c_str(), backupName.c_str(), &leads), Call::kLinks);
  if (!leads) return;
  IoFailure failure{ReportCode(kErrorLinksToBackup), Site(Call::kLinks), kErrorLinksToBackup};
  failure.path = file.path();
  failure.note = "nothing was written: the backup, " + backupName + ", would replace the file that " + file.path() +
                 " is; make " + file.path() + " a file of its own, not a link to " + backupName + ", and save again";
  throw failure;
}

// The save file, opened by its name and locked, once the name is known to
// name the locked file: a file put in its place meanwhile is opened instead.
void OpenLocked(Progress& progress, GameFiles& files, std::optional<OpenFile>& file, Clock::time_point until,
                Replacements& replaced) {
  for (;;) {
    file.reset();  // which gives back the locks of a file that is no longer the save
    file.emplace(files.ops, files.saveFile, true, Activity::kSave);
    WaitForLock(progress, *file, until);
    if (StillNamed(*file)) return;
    replaced.Another();
  }
}

// Reads every record's place again: unless each still holds the bytes this
// run last read or wrote there, or already the new ones, the file changed
// under the editor. Returns whether every record holds its new bytes.
bool AllSaved(OpenFile& file, std::span<Place> places) {
  bool all = true;
  for (Place& place : places) {
    place.written = 0;
    const std::size_t got = file.Read(place.before, place.Count(), place.write->offset);
    const bool whole = got == place.Count();
    if (whole && std::memcmp(place.before, place.write->seen->bytes.data(), place.Count()) == 0) {
      place.holds = Holds::kBefore;
      all = false;
    } else if (whole && std::memcmp(place.before, place.New(), place.Count()) == 0) {
      place.holds = Holds::kNew;  // a copy that holds this save already
    } else {
      place.holds = Holds::kBefore;
      FailIo(kErrorFileChanged, file.Site(Call::kCompare), file.path());
    }
  }
  return all;
}

// Writes the records still to be written and syncs them; a write or sync
// refused part way puts back what was there, so that no record is left half
// new, half old.
void WriteAndSync(OpenFile& file, std::span<Place> places) {
  FileOps& ops = file.ops();
  int error = 0;
  Call failed = Call::kWrite;
  bool whole = true;
  for (Place& place : places) {
    if (place.holds == Holds::kNew) continue;
    place.holds = Holds::kNotKnown;
    place.written = WriteAll(ops, file.fd(), place.New(), place.Count(), place.write->offset, &error);
    if (place.written < place.Count()) {
      whole = false;
      break;
    }
  }
  if (whole) {
    error = ops.Sync(file.fd());
    if (error == 0) {
      for (Place& place : places) place.holds = Holds::kNew;
      return;
    }
    failed = Call::kSync;
  }
  bool restored = true;
  for (Place& place : places) {
    if (place.holds != Holds::kNotKnown) continue;
    int restoreError = 0;
    if (WriteAll(ops, file.fd(), place.before, place.written, place.write->offset, &restoreError) != place.written) {
      restored = false;
    }
  }
  if (restored && ops.Sync(file.fd()) == 0) {
    for (Place& place : places) {
      if (place.holds == Holds::kNotKnown) place.holds = Holds::kBefore;
    }
  }
  IoFailure failure{error != 0 ? ReportCode(error) : kShortWriteCode, file.Site(failed), error};
  failure.path = file.path();
  throw failure;
}

// "the character's record", "the record of GORN", "the records of GORN, ZAN",
// with the verb that goes with it.
std::string Records(const std::vector<const Place*>& places, const char* one, const char* more) {
  if (places.size() == 1 && places[0]->write->member.empty()) return std::string("the character's record ") + one;
  std::string names;
  for (const Place* place : places) names += (names.empty() ? "" : ", ") + place->write->member;
  return (places.size() == 1 ? "the record of " + names + " " + one : "the records of " + names + " " + more);
}

// What a save that failed leaves in the file, record by record.
std::string WhatTheFileHolds(std::span<const Place> places, const GameFiles& files) {
  std::vector<const Place*> before, fresh, notKnown;
  for (const Place& place : places) {
    (place.holds == Holds::kBefore ? before : place.holds == Holds::kNew ? fresh : notKnown).push_back(&place);
  }
  const std::string in = "in " + files.saveFile;
  std::string words = fresh.empty() && notKnown.empty() ? "nothing was written: " : "";
  auto add = [&](const std::string& part) { words += (words.empty() || words.back() == ' ' ? "" : "; ") + part; };
  if (!before.empty()) add(Records(before, (in + " is").c_str(), (in + " are").c_str()) + " as before this save");
  if (!fresh.empty()) add(Records(fresh, (in + " is").c_str(), (in + " are").c_str()) + " new");
  if (!notKnown.empty()) {
    add(Records(notKnown, (in + " may be").c_str(), (in + " may be").c_str()) + " old, new or half written on the disk; " +
        files.Backup() + " holds the save as it was before this run");
  }
  return words;
}

}  // namespace

void WriteRecords(Progress& progress, GameFiles& files, std::span<RecordWrite> writes, SaveOptions options) {
  progress.Saving();
  // The lock and the backup are taken during the pause, which gets no longer
  // unless they take longer.
  const auto start = Clock::now();
  const auto until = start + std::chrono::milliseconds(kLockWaitMs);
  std::vector<Place> places;
  for (RecordWrite& write : writes) places.push_back(Place{&write});
  std::optional<OpenFile> file;
  Replacements replaced{files.saveFile};
  bool paused = options.pauseMs <= 0;
  bool makeBackup = options.makeBackup;
  try {
    for (;;) {
      OpenLocked(progress, files, file, until, replaced);
      RefuseLinkToBackup(*file, files.Backup());
      // A save that would fail leaves the backup of the save as it was before.
      if (AllSaved(*file, places)) break;
      if (makeBackup) {
        MakeBackup(*file, files.Backup());
        makeBackup = false;
        CheckTermination();
      }
      if (!paused) {
        progress.Pause(std::max(0, options.pauseMs - MsBetween(start, Clock::now())));
        paused = true;
      }
      // The game may have saved during the pause, a new file in the old one's
      // place: the records go into the file that the name holds now, or nowhere.
      if (!StillNamed(*file)) {
        replaced.Another();
        continue;
      }
      if (AllSaved(*file, places)) break;
      // The last moment at which a request to end still leaves the file as it was.
      CheckTermination();
      WriteAndSync(*file, places);
      // Until the name is known to hold the file written, what it holds is not known.
      for (Place& place : places) place.holds = Holds::kNotKnown;
      if (StillNamed(*file)) break;
      // Put in its place while being written: the file there now is read
      // again; a copy that holds the new records already counts as saved.
      replaced.Another();
    }
    for (Place& place : places) place.holds = Holds::kNew;
    file->Close();  // which gives the locks back
  } catch (IoFailure& failure) {
    if (failure.note.empty()) failure.note = WhatTheFileHolds(places, files);
    throw;
  }
  for (Place& place : places) std::memcpy(place.write->seen->bytes.data(), place.New(), place.Count());
  progress.Saved();
}

void WriteCharacter(Progress& progress, GameFiles& files, std::int64_t offset, const CharacterRecord& record,
                    RecordSnapshot& seen, bool makeBackup) {
  RecordWrite write{offset, &record, &seen, ""};
  WriteRecords(progress, files, std::span<RecordWrite>(&write, 1), SaveOptions{kSaveWaitMs, makeBackup});
}

}  // namespace keldoran
