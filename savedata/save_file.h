// Reading the game's save file: the search for the party, its names and one
// character. Each operation opens the file, does its work and closes it
// again; the file is never open in between. Writing is in save_write.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "savedata/character_record.h"
#include "savedata/game_files.h"
#include "savedata/progress.h"

namespace keldoran {

constexpr int kRosterSize = 7;

struct RosterEntry {
  std::string name;               // letters and digits of the record's first seven bytes
  std::int64_t recordOffset = 0;  // meaningless while name is empty and no block was read
};

// Entries 1..7 at indexes 0..6.
using Roster = std::array<RosterEntry, kRosterSize>;

struct SearchResult {
  bool nameFound = false;
  std::int64_t nameOffset = 0;
};

// Searches the save file once, front to back, for the typed name; the
// progress is told first (the editor shows "PLEASE WAIT" and leaves it).
SearchResult FindCharacter(Progress& progress, GameFiles& files, std::string_view typedName);

// Fills the roster from the blocks of 584 bytes that follow the name; sets currentIndex to 1.
void LoadRoster(GameFiles& files, std::int64_t nameOffset, Roster& roster, int& currentIndex);

// What this run last read or wrote at a record's place, and how many bytes
// of it the file then held: the guard of the next save there.
struct RecordSnapshot {
  std::array<std::uint8_t, kRecordSize> bytes{};
  std::size_t count = 0;
};

// Reads up to 584 bytes at the offset; bytes past the end of the file keep
// what the buffer held. With seen, also keeps what was read there.
void ReadCharacter(GameFiles& files, std::int64_t offset, CharacterRecord& record, RecordSnapshot* seen = nullptr);

}  // namespace keldoran
