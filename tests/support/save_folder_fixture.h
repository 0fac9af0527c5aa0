// A scratch folder for the save data's tests, with the real file operations
// (one call can be made to fail) and a scripted console.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/screen_progress.h"
#include "savedata/game_files.h"
#include "savedata/name_search.h"
#include "savedata/save_file.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"

namespace keldoran::testing {

inline std::vector<std::uint8_t> ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

class SaveFolderTest : public ::testing::Test {
 protected:
  using Bytes = std::vector<std::uint8_t>;
  // Through the search's own entry where a scan is asked for, else as the program searches.
  std::int64_t Search(const Bytes& bytes, std::string_view name, std::optional<PairScan> scan = std::nullopt) {
    folder.Write(kSaveFileName, bytes);
    if (scan) {
      OpenFile file(ops, kSaveFileName, false, Activity::kSearch);
      return SearchName(file, name, kSearchBufferSize, *scan);
    }
    SearchResult result = FindCharacter(progress, files, name);
    return result.nameFound ? result.nameOffset : -1;
  }
  ScratchFolder folder;
  ScriptedDevice device;
  Console console{device};
  ScreenProgress progress{console};
  FaultyFiles ops;
  GameFiles files{ops};
};

}  // namespace keldoran::testing
