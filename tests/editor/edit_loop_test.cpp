/*
 * Drives the editor's key loop and the character chooser with scripted key presses and compares
 * the resulting screen, record and save file with fixed expectations. A test queues its keys on
 * the device first and then runs the loop, which reads them and works on the shared state. Checks
 * queued with Then sit between keys, so they see the screen at that point of the script. A script
 * that does not end the loop ends in ScriptExhausted, and the state left behind is then inspected.
 */
#include "editor/edit_loop.h"
#include "savedata/backup.h"

#include <gtest/gtest.h>

#include "editor/character_chooser.h"
#include "editor/editor_screen.h"
#include "tests/support/editor_fixture.h"

namespace keldoran {
namespace {

class EditLoopTest : public testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The loop repaints only the fields it touches, so a full screen has to be there before it
    // starts.
    DrawEditorScreen(state);
  }
  // Runs the loop until the script runs out; the screen then shows the state
  // while the loop waits for its next key.
  void RunUntilWaiting() { EXPECT_THROW(EditLoop(state), testing::ScriptExhausted); }
  // The field that is light red: the selection.
  int SelectedField() {
    int found = 0;
    for (int field = 1; field <= kFieldCount; ++field) {
      const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(field)];
      // The low four bits are the foreground colour, so the mask still finds a red field when the
      // blink or background bits are set. A second match is reported but the scan goes on, and 0
      // comes back when no field is red.
      if ((Attr(ValueColumn(row), row.row) & 0x0F) == 12) {
        EXPECT_EQ(found, 0) << "two selected fields";
        found = field;
      }
    }
    return found;
  }
};

TEST_F(EditLoopTest, MovesFollowFieldNumbersAndStopAtTheEnds) {
  struct Case {
    std::vector<std::uint8_t> scans;
    std::string typed;
    int selected;
  };
  const Case cases[] = {
      {{keys::kUp}, "", 1},
      {{keys::kDown, keys::kDown, keys::kDown, keys::kDown}, "", 5},
      {{keys::kPgDn, keys::kDown}, "", 89},
      {{keys::kPgDn, keys::kUp}, "", 88},
      {{keys::kPgDn, keys::kPgUp}, "", 1},
      {{}, "PPPPPPPPPPPPPPPPPPPPPPP", 24},
      {{}, "QHH", 87},
      {{}, "QI", 1},
      {{}, "hpqixyzo\x1b", 1},  // other letters and codes are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Sets the fixture up again for each case, so that the field left red by the case before is
    // not counted as a second selection.
    SetUp();
    for (std::uint8_t scan : c.scans) device.Press(scan);
    device.Type(c.typed);
    RunUntilWaiting();
    EXPECT_EQ(SelectedField(), c.selected);
    const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(c.selected)];
    EXPECT_EQ(screen().cursorColumn, ValueColumn(row));
    EXPECT_EQ(screen().cursorRow, row.row);
  }
}

TEST_F(EditLoopTest, AStepRedrawsOnlyTheSelectedFieldAndErrorStaysUntilTheNextAcceptedKey) {
  SetU16(state.record, record::kHitPoints, 50);
  SetU16(state.record, record::kHitPointsMax, 60);
  state.record.bytes[record::kGender] = 0;
  DrawEditorScreen(state);
  for (int i = 0; i < 11; ++i) device.Press(keys::kDown);  // field 12, the HP maximum
  device.Press(keys::kCtrlLeft).Press(keys::kCtrlLeft);    // 60 -> 50 -> 40, HP lowered to 40
  device.Then([&] {
    EXPECT_EQ(Row(6, 23, 26), "  40");
    EXPECT_EQ(Attr(26, 6), 12);
    EXPECT_EQ(Row(6, 18, 21), "  50");  // the lowered HP keeps its old figure until drawn
    EXPECT_EQ(GetU16(state.record, record::kHitPoints), 40);
  });
  // Field 11 is the current HP, so moving onto it repaints it and the lowered figure appears.
  device.Press(keys::kUp).Then([&] { EXPECT_EQ(Row(6, 18, 21), "  40"); });
  // From field 1, one step down reaches the gender. The first step right turns 0 into 1, the
  // second would leave the range and raises the error.
  device.Press(keys::kPgUp).Press(keys::kDown).Press(keys::kRight).Press(keys::kRight).Type("z");
  device.Then([&] {
    EXPECT_EQ(Row(23, 36, 43), "ERROR!!!");  // an ignored key does not clear it
    EXPECT_EQ(Row(2, 13, 18), "FEMALE");
  });
  device.Press(keys::kLeft).Then([&] {
    EXPECT_EQ(Row(23, 26, 54), std::string(29, ' '));
    EXPECT_EQ(Row(2, 13, 18), "MALE  ");
  });
  RunUntilWaiting();
}

TEST_F(EditLoopTest, TheItemNameShowsOnlyWhileAnEquipmentFieldIsSelected) {
  SetU16(state.record, record::ItemNumber(1), 3);
  device.Press(keys::kPgDn);
  for (int i = 0; i < 53; ++i) device.Press(keys::kUp);  // field 36
  device.Then([&] {
    EXPECT_EQ(Row(22, 28, 49), state.itemNames[3] + std::string(22 - state.itemNames[3].size(), ' '));
  });
  device.Press(keys::kRight).Then([&] {
    EXPECT_EQ(Row(22, 28, 27 + static_cast<int>(state.itemNames[4].size())), state.itemNames[4]);
    EXPECT_EQ(Row(11, 32, 34), "  4");
  });
  // Field 35 is no longer equipment, so columns 26 to 54 of row 22 are blanked, which lies to the
  // right of the party list.
  device.Press(keys::kUp).Then([&] {
    EXPECT_EQ(Row(22, 26, 54), std::string(29, ' '));
    EXPECT_EQ(Row(22, 8, 14), "ZEPH   ");  // the party list is not touched
    EXPECT_EQ(Row(23, 56, 70), kMakersNotice);
  });
  RunUntilWaiting();
}

TEST_F(EditLoopTest, InsertSavesTheRecordAndEndDropsWhatWasNotSaved) {
  device.Press(keys::kPgDn).Type("M");  // skill 34 + 1
  device.Type("R");                    // save
  device.Type("M");                    // a change that End drops
  device.Type("O");
  // The letter O acts as End, so the loop returns by itself here instead of running out of keys.
  EditLoop(state);
  std::vector<std::uint8_t> expected = image.bytes;
  // Only the step made before the save may be in the file: this byte is one higher than in the
  // image, not two, and no other byte differs.
  expected[image.nameOffset + 409] = static_cast<std::uint8_t>(expected[image.nameOffset + 409] + 1);
  EXPECT_EQ(folder.Read(kSaveFileName), expected);
  // The first save copied the file, as it was, to the backup during the wait.
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  ASSERT_EQ(device.delays.size(), 1u);
  EXPECT_GT(device.delays[0], 2000);
  EXPECT_LE(device.delays[0], 3000);
  EXPECT_EQ(screen().currentColour, 7);
}

TEST_F(EditLoopTest, TabChoosesAnotherMemberAndKeepsTheSelectedField) {
  device.Press(keys::kDown).Press(keys::kDown).Press(keys::kRight);  // an unsaved change on member 1
  // The chooser moves from member 1 to 2, 3, 2 and 3 again, with P acting as down.
  device.Code(keys::kTab).Press(keys::kDown).Type("P").Press(keys::kUp).Press(keys::kDown);
  device.Then([&] {
    // The chooser is waiting: member 3 blinks, the cursor rests on its row.
    EXPECT_EQ(Row(20, 8, 12), "ORBAN");
    // 0x8C is colour 12 with the blink bit 0x80 set; after Enter the same name is a steady 12.
    EXPECT_EQ(Attr(8, 20), 0x8C);
    EXPECT_EQ(Attr(8, 18), 9);
    EXPECT_EQ(screen().cursorRow, 20);
    EXPECT_EQ(screen().cursorColumn, 8);
  });
  device.Code(keys::kEnter).Then([&] {
    EXPECT_EQ(state.currentIndex, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(state.record.bytes.begin(), state.record.bytes.end()), Member(3));
    EXPECT_EQ(Row(1, 13, 17), "ORBAN");
    EXPECT_EQ(Attr(8, 20), 12);
    EXPECT_EQ(SelectedField(), 3);
  });
  RunUntilWaiting();
  // Changing members does not save: the step on field 3 is lost and the file keeps its bytes.
  EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
}

TEST_F(EditLoopTest, ChooserStopsAtTheLastNamedEntryAndReachesEntrySeven) {
  // A roster with a gap: entries 1, 2, 4 named; 3 empty.
  const Roster party = state.roster;
  state.roster[2].name.clear();
  state.currentIndex = 1;
  // Three presses from entry 1 end at 2, because the empty name of entry 3 stops the move and
  // entry 4 behind it stays out of reach.
  device.Press(keys::kDown).Press(keys::kDown).Press(keys::kDown).Code(keys::kEnter);
  ChooseCharacter(state);
  EXPECT_EQ(state.currentIndex, 2);

  for (int k = 0; k < 7; ++k) {
    std::string& name = state.roster[static_cast<std::size_t>(k)].name;
    name = "M";
    name += std::to_string(k + 1);
  }
  // Entry 7 borrows the offset of member 1 so that choosing it reads a real record. The name on
  // row 1 is therefore TAVISH and not M7.
  state.roster[6].recordOffset = party[0].recordOffset;
  state.currentIndex = 6;
  device.Press(keys::kDown);
  // The exception leaves the chooser in the middle of its wait, so the index checked next shows
  // that currentIndex follows the highlight before Enter is pressed.
  EXPECT_THROW(ChooseCharacter(state), testing::ScriptExhausted);
  EXPECT_EQ(state.currentIndex, 7);
  EXPECT_EQ(screen().cursorRow, 24);
  for (int row = 18; row <= 23; ++row) EXPECT_EQ(Attr(8, row), 9) << row;
  device.Press(keys::kDown).Code(keys::kEsc).Code(keys::kEnter);
  ChooseCharacter(state);
  EXPECT_EQ(state.currentIndex, 7);
  EXPECT_EQ(Row(1, 13, 18), "TAVISH");

  state.currentIndex = 1;
  device.Press(keys::kUp).Code(keys::kEnter);
  ChooseCharacter(state);
  EXPECT_EQ(state.currentIndex, 1);
}

TEST_F(EditLoopTest, TabThenEnterReloadsTheCurrentMember) {
  // Field 3 is changed first, so equality with Member(1) shows that Enter on the same member reads
  // the record again.
  device.Press(keys::kDown).Press(keys::kDown).Press(keys::kRight).Code(keys::kTab).Code(keys::kEnter);
  RunUntilWaiting();
  EXPECT_EQ(std::vector<std::uint8_t>(state.record.bytes.begin(), state.record.bytes.end()), Member(1));
  EXPECT_EQ(state.currentIndex, 1);
}

}  // namespace
}  // namespace keldoran
