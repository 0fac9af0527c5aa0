#include "savedata/save_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "savedata/name_search.h"

namespace keldoran {
namespace {

// Compares ASCII ranges directly, so the locale plays no part and bytes from 128 up are refused.
bool IsLetterOrDigit(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

}  // namespace

SearchResult FindCharacter(Progress& progress, GameFiles& files, std::string_view typedName) {
  progress.Searching();
  // The save file is looked up here, at the run's first open of it.
  std::optional<OpenFile> file;
  if (files.saveNamed) {
    file.emplace(files.ops, files.saveFile, !files.readOnly, Activity::kSearch);
  } else {
    file.emplace(files.ops, &files.saveFile, !files.readOnly, Activity::kSearch);
  }
  std::int64_t offset = SearchName(*file, typedName);
  file->Close();
  SearchResult result;
  result.nameFound = offset >= 0;
  result.nameOffset = result.nameFound ? offset : 0;
  return result;
}

void LoadRoster(GameFiles& files, std::int64_t nameOffset, Roster& roster, int& currentIndex) {
  OpenFile file(files.ops, files.saveFile, !files.readOnly, Activity::kRoster);
  const std::int64_t size = file.Size();
  for (RosterEntry& entry : roster) entry.name.clear();
  std::uint8_t block[kRecordSize];
  // The roster holds seven; blocks beyond the seventh are left alone.
  for (int k = 1; k <= kRosterSize; ++k) {
    const std::int64_t offset = nameOffset + static_cast<std::int64_t>(kRecordSize) * (k - 1);
    std::size_t n = file.Read(block, kRecordSize, offset);
    RosterEntry& entry = roster[static_cast<std::size_t>(k - 1)];
    for (std::size_t i = 0; i < std::min(n, record::kNameLength); ++i) {
      if (IsLetterOrDigit(block[i])) entry.name.push_back(static_cast<char>(block[i]));
    }
    entry.recordOffset = offset;
    if (n < kRecordSize || offset + static_cast<std::int64_t>(kRecordSize) >= size) break;
  }
  currentIndex = 1;
  file.Close();
}

void ReadCharacter(GameFiles& files, std::int64_t offset, CharacterRecord& record, RecordSnapshot* seen) {
  OpenFile file(files.ops, files.saveFile, !files.readOnly, Activity::kReadRecord);
  std::uint8_t block[kRecordSize];
  std::size_t n = file.Read(block, kRecordSize, offset);
  std::memcpy(record.bytes.data(), block, n);
  if (seen != nullptr) {
    std::memcpy(seen->bytes.data(), block, n);
    seen->count = n;
  }
  file.Close();
}

}  // namespace keldoran
