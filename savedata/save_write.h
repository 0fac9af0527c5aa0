// Writing records back into the save file, guarded against every other
// writer of it: another run of the editor, another program, and the game.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "savedata/character_record.h"
#include "savedata/game_files.h"
#include "savedata/progress.h"
#include "savedata/save_file.h"

namespace keldoran {

// The editor's pause before a save, which lets the player still break off.
constexpr int kSaveWaitMs = 3000;
// How long a save waits for another program's lock before it gives up (033).
constexpr int kLockWaitMs = 10000;

// One record to write: its new bytes at its place, and what this run last
// read or wrote there (the guard, which becomes the new bytes once saved).
struct RecordWrite {
  std::int64_t offset = 0;
  const CharacterRecord* record = nullptr;
  RecordSnapshot* seen = nullptr;
  std::string member;  // the member's name, for the words of a failure; empty for the editor's one
};

struct SaveOptions {
  int pauseMs = kSaveWaitMs;  // the pause from the start of the save to the first write
  bool makeBackup = false;    // the first save of a run backs the save file up first
};

// Opens the save file once and takes its locks (waiting while another run or
// program holds one, at most kLockWaitMs), makes the backup when asked, waits
// the rest of the pause, writes the records through that one descriptor and
// syncs them. Only the bytes seen were read are written, so the file never
// grows. A record's place must hold what this run last read or wrote there
// (it is then written) or already the new bytes (it counts as saved);
// anything else means the game or another run saved meanwhile: nothing is
// written (116). A file put in the save's place meanwhile (the game saves by
// renaming a new one over it) is saved into under the same guard. Nothing is
// written once the program is asked to end. A write or sync refused part way
// puts back every record's old bytes. A failure says in its note what the
// file holds of each record. Afterwards each seen holds its new bytes.
void WriteRecords(Progress& progress, GameFiles& files, std::span<RecordWrite> writes, SaveOptions options);

// The editor's save of one character, with its pause.
void WriteCharacter(Progress& progress, GameFiles& files, std::int64_t offset, const CharacterRecord& record,
                    RecordSnapshot& seen, bool makeBackup = false);

}  // namespace keldoran
