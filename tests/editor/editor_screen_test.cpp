/*
 * Paints the whole editor screen from a record with chosen values and checks text, position and
 * colour cell by cell. SetUp fills the shared state and then draws, so the tests start from a
 * finished screen. One test compares that screen with fixed strings, one paints again over stray
 * text, and the last checks the colour groups of the labels without any screen.
 */
#include "editor/editor_screen.h"

#include <gtest/gtest.h>

#include "tests/support/editor_fixture.h"

namespace keldoran {
namespace {

class EditorScreenTest : public testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    using namespace record;
    CharacterRecord& r = state.record;
    r.bytes[kRace] = 3;
    r.bytes[kGender] = 0;
    // No occupation name belongs to 14, so the screen shows the unknown text in its place.
    r.bytes[kOccupation] = 14;
    SetU16(r, kLevel, 12);
    SetI32(r, kExperience, 123456);
    SetI32(r, kGold, 5000);
    // The byte is read as signed: 251 - 256 gives the -5 on the screen.
    r.bytes[kArmor] = 251;
    // The age on the screen is converted from the stored word: 15 appears as 11.
    SetU16(r, kAge, 15);
    SetU16(r, kLife, 3);
    SetU16(r, kHitPoints, 40);
    SetU16(r, kHitPointsMax, 999);
    SetI32(r, kMks, 77);
    r.bytes[kAttributes] = 18;
    SetU16(r, SpellCurrent(5), 12);
    SetU16(r, SpellMaximum(5), 300);
    SetU16(r, ItemNumber(10), 5);
    SetU16(r, ItemNumber(20), 600);
    // Index 33 is the last of the 34 skills, the one that field 89 shows.
    r.bytes[kSkills + 33] = 100;
    // Has to come after the values are stored, since the painted text does not follow later
    // changes to the record.
    DrawEditorScreen(state);
  }
};

TEST_F(EditorScreenTest, LabelsValuesAndColours) {
  struct Case {
    int row, from;
    const char* text;
    std::uint8_t attribute;
  };
  // Trailing and leading blanks are part of the expectation, because they fix the width of each
  // label and the alignment of each number.
  const Case cases[] = {
      {1, 1, "Name:       ", 11},    {1, 13, "TAVISH", 7},        {1, 23, "Level:  ", 11},
      {1, 31, "       12", 7},       {1, 58, "SKILLS", 6},        {2, 13, "MALE  ", 7},
      {2, 31, "   123456", 7},       {3, 13, "GNOME     ", 7},    {3, 31, "     5000", 7},
      {4, 1, "Occupation: ", 11},    {4, 13, "?? UNKNOWN", 7}, {4, 23, "Armor:  ", 11},
      {4, 31, "       -5", 7},
      {6, 1, "Age:  ", 11},          {6, 7, " 11", 7},            {6, 12, "HP:   ", 11},
      {6, 18, "  40", 7},            {6, 22, "/", 11},            {6, 23, " 999", 7},
      {6, 29, "MKS: ", 11},          {6, 34, "    77", 7},        {7, 7, "  3", 7},
      {9, 1, "STR: ", 11},           {9, 6, "18", 7},             {9, 16, "SPELLS", 10},
      {9, 32, "EQUIPMENT", 13},      {16, 11, "Divine: ", 10},    {16, 19, "  12", 7},
      {16, 23, "/", 10},             {16, 24, " 300", 7},         {20, 28, "10] ", 13},
      {20, 32, "  5", 7},            {20, 36, "20] ", 13},        {20, 40, "600", 7},
      {3, 45, "WAND & DAGGER ", 6},  {19, 63, "KIRIJITSU     ", 6}, {19, 77, "100", 7},
      {23, 56, kMakersNotice, 8},    {25, 3, kKeyHelp, 14},       {18, 8, "TAVISH", 12},
      {19, 8, "MIRELLE", 9},         {22, 8, "ZEPH", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The last column follows from the text: "Level:  " has 8 characters, so it runs from 23 to 30
    // and its value starts at 31.
    int to = c.from + static_cast<int>(std::string(c.text).size()) - 1;
    EXPECT_EQ(Row(c.row, c.from, to), c.text);
    for (int column = c.from; column <= to; ++column) EXPECT_EQ(Attr(column, c.row), c.attribute) << column;
  }
  EXPECT_EQ(Row(22, 26, 54), std::string(29, ' '));  // no item name after a full paint
  EXPECT_EQ(Row(23, 8, 14), std::string(7, ' '));    // roster entry 6 is empty
  EXPECT_EQ(Row(25, 76, 80), "     ");
  // Colour and cursor are left as the key help on row 25 needs them, which a caller must reckon
  // with before it writes anything else.
  EXPECT_EQ(screen().currentColour, 14);
  EXPECT_EQ(screen().cursorColumn, 76);
  EXPECT_EQ(screen().cursorRow, 25);
}

TEST_F(EditorScreenTest, PaintingTwiceGivesTheSameScreen) {
  // A copy, because the second paint changes the same screen object.
  Screen first = screen();
  // Lands in the item name's area on row 22, which a full paint has to blank.
  WriteAt(console, "leftover", 30, 22, 12);
  DrawEditorScreen(state);
  // Blanks are cleared in whatever colour was current, which does not show.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& now = screen().At(column, row);
      const Cell& then = first.At(column, row);
      EXPECT_EQ(now.character, then.character) << column << "," << row;
      if (now.character != ' ') {
        EXPECT_EQ(now.attribute, then.attribute) << column << "," << row;
      }
    }
  }
}

TEST(LabelColourTest, GroupsDecide) {
  // Both ends of each group are tested, so a boundary moved by one field fails: 1 to 23, 24 to 35,
  // 36 to 55 and 56 to 89.
  for (auto [field, colour] : {std::pair{1, 11}, {23, 11}, {24, 10}, {35, 10}, {36, 13}, {55, 13}, {56, 6}, {89, 6}}) {
    EXPECT_EQ(LabelColour(field), colour) << field;
  }
}

}  // namespace
}  // namespace keldoran
