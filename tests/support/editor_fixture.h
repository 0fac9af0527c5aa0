// An editor over the synthetic sample party, in a scratch folder, with keys from a script.
#pragma once

#include <gtest/gtest.h>

#include "editor/editor_state.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"
#include "tools/sample.h"

namespace keldoran::testing {

// The loads in SetUp run in a fixed order: both files must be on disk before anything reads them,
// and ReadCharacter needs the record offset that LoadRoster puts into the roster. The fields are
// declared in the order they depend on each other, as C++ builds them in that order: the console
// takes the device, files takes ops, and state takes both.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = sample::MakeSaveFile(options);
    folder.Write(kSaveFileName, image.bytes);
    folder.Write(kItemListName, sample::MakeItemList());
    BuildFieldTable(state.fieldTable, state.names);
    LoadItemNames(files, state.itemNames);
    LoadRoster(files, image.nameOffset, state.roster, state.currentIndex);
    ReadCharacter(files, state.roster[0].recordOffset, state.record, &state.seen);
    SetupScreen(console);
  }
  const Screen& screen() const { return console.screen; }
  std::uint8_t Attr(int column, int row) const { return console.screen.At(column, row).attribute; }
  std::string Row(int row, int from, int to) const { return RowText(console.screen, row, from, to); }
  std::vector<std::uint8_t> Member(int k) const {
    // k counts from 1, so Member(2) starts 584 bytes after nameOffset. The bytes come from the
    // image in memory, not from the file on disk.
    auto begin = image.bytes.begin() + image.nameOffset + 584 * (k - 1);
    return std::vector<std::uint8_t>(begin, begin + 584);
  }

  sample::Options options;
  sample::SaveImage image;
  ScratchFolder folder;
  ScriptedDevice device;
  Console console{device};
  FaultyFiles ops;
  GameFiles files{ops};
  EditorState state{console, files};
};

}  // namespace keldoran::testing
