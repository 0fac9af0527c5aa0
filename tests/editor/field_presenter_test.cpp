/*
 * Checks how a single field is written to the screen and which record cell the returned binding
 * refers to. The caller sets the colour first, ShowField writes in it, and the binding then gives
 * access to the record itself. Equipment fields also write an item name on row 22.
 */
#include "editor/field_presenter.h"

#include <gtest/gtest.h>

#include "tests/support/editor_fixture.h"

namespace keldoran {
namespace {

using FieldPresenterTest = testing::EditorTest;

TEST_F(FieldPresenterTest, WritesTheValueInTheCurrentColourAndBindsItsCell) {
  SetU16(state.record, record::kAge, 10);
  SetColour(console, 12);
  ValueBinding age = ShowField(state, 9);
  EXPECT_EQ(Row(6, 7, 9), "  7");
  EXPECT_EQ(Attr(9, 6), 12);
  // The binding points into the record, not at a copy, so a change through it reaches the stored
  // age of 10 and not the displayed 7.
  EXPECT_EQ(age.wordRef.at, &state.record.bytes[record::kAge]);
  EXPECT_EQ(screen().cursorColumn, 10);
  EXPECT_EQ(screen().currentColour, 12);

  SetColour(console, 7);
  ValueBinding again = ShowField(state, 9);
  EXPECT_EQ(Row(6, 7, 9), "  7");
  EXPECT_EQ(Attr(9, 6), 7);
  EXPECT_EQ(again.wordRef.at, age.wordRef.at);

  ValueBinding name = ShowField(state, 1);
  EXPECT_FALSE(name.byteRef || name.wordRef || name.longRef);
  EXPECT_EQ(Row(1, 13, 18), "TAVISH");
  // The value starts at column 13, and 13 + 7 = 20.
  EXPECT_EQ(screen().cursorColumn, 20);  // all seven bytes, the zero byte as a blank
}

TEST_F(FieldPresenterTest, FieldNumbersOutsideTheTableWriteNothing) {
  MoveCursor(console, 5, 5);
  std::array<std::array<Cell, 80>, 25> before = screen().cells;
  // The table holds fields 1 to 89; these lie just outside either end, and one is negative.
  for (int field : {0, 90, -1}) {
    ValueBinding binding = ShowField(state, field);
    EXPECT_FALSE(binding.byteRef || binding.wordRef || binding.longRef);
  }
  EXPECT_EQ(screen().cells, before);
  EXPECT_EQ(screen().cursorColumn, 5);
}

TEST_F(FieldPresenterTest, EquipmentShowsTheItemNameOnRow22) {
  state.itemNames[5] = "SHORT";
  SetU16(state.record, record::ItemNumber(1), 5);
  SetColour(console, 12);
  WriteAt(console, "A MUCH LONGER OLD ITEM NAME", 28, 22, 7);
  // ShowField uses the current colour, so 12 is set again after the write in colour 7.
  SetColour(console, 12);
  ShowField(state, 36);
  EXPECT_EQ(Row(11, 32, 34), "  5");
  EXPECT_EQ(Row(22, 28, 40), "SHORTH LONGER");  // a shorter name leaves the rest
  EXPECT_EQ(Attr(28, 22), 12);

  SetU16(state.record, record::ItemNumber(11), 0);
  ShowField(state, 46);
  EXPECT_EQ(Row(11, 40, 42), "  0");
  EXPECT_EQ(Row(22, 28, 49), std::string(22, ' '));
  // Item 0 has a name of 22 blanks, which wipes the old one and leaves the cursor at 28 + 22 = 50.
  EXPECT_EQ(screen().cursorColumn, 50);

  SetU16(state.record, record::ItemNumber(20), 601);  // only a file can hold it
  ShowField(state, 55);
  EXPECT_EQ(Row(20, 40, 42), "601");
  EXPECT_EQ(Row(22, 28, 49), "?? UNKNOWN ??         ");
}

}  // namespace
}  // namespace keldoran
