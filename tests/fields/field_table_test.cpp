/*
 * Checks the editor's field table, the texts shown for a character's values and the record cells
 * that field numbers lead to. The fixture builds the table before each test, and the tests then
 * look rows up by field number. The value tests put raw bytes into the record, draw one field at
 * the top left of a cleared screen and compare what stands there.
 */
#include "fields/field_table.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_device.h"

namespace keldoran {
namespace {

class FieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildFieldTable(table, names); }
  // The width comes from where the cursor ends: drawing starts at column 1, so the last cell
  // written is cursorColumn - 1. Padding is thus part of the result; "  7" leaves the cursor at
  // column 4. The cells stay on the screen until the next call clears them.
  std::string ValueText(int field) {
    ClearScreen(console);
    MoveCursor(console, 1, 1);
    WriteValueText(console, names, record, field);
    return testing::RowText(console.screen, 1, 1, console.screen.cursorColumn - 1);
  }
  FieldTable table;
  NameTables names;
  // googletest makes a new fixture for each test, so bytes set here by one test do not reach
  // another.
  CharacterRecord record;
  testing::ScriptedDevice device;
  Console console{device};
};

TEST_F(FieldTableTest, ValuesStartWhereTheScreenHasThem) {
  struct Case {
    int field, column, row, valueColumn;
    const char* label;
  };
  // valueColumn is the column plus the label's length, trailing blanks included: field 1 has 12
  // characters from column 1, so its value starts at 13. "10] " starts one column left of "9] ",
  // which keeps both values at 32.
  const Case cases[] = {
      {1, 1, 1, 13, "Name:       "},  {4, 1, 4, 13, "Occupation: "}, {5, 23, 1, 31, "Level:  "},
      {8, 23, 4, 31, "Armor:  "},     {9, 1, 6, 7, "Age:  "},         {12, 22, 6, 23, "/"},
      {14, 22, 7, 23, "/"},           {15, 29, 6, 34, "MKS: "},       {23, 1, 16, 6, "KAR: "},
      {24, 11, 11, 19, "Fire:   "},   {32, 11, 15, 19, "Mental  "},   {35, 23, 16, 24, "/"},
      {36, 29, 11, 32, "1] "},        {44, 29, 19, 32, "9] "},        {45, 28, 20, 32, "10] "},
      {46, 36, 11, 40, "11] "},       {55, 36, 20, 40, "20] "},       {56, 45, 3, 59, "WAND & DAGGER "},
      {72, 45, 19, 59, "SKULDUGGERY   "}, {73, 63, 3, 77, "NINJUTSU      "}, {89, 63, 19, 77, "KIRIJITSU     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const FieldDescriptor& row = table[static_cast<std::size_t>(c.field)];
    EXPECT_EQ(row.column, c.column);
    EXPECT_EQ(row.row, c.row);
    EXPECT_EQ(row.label, c.label);
    EXPECT_EQ(ValueColumn(row), c.valueColumn);
  }
  for (int field = 1; field <= kFieldCount; ++field) {
    EXPECT_LE(table[static_cast<std::size_t>(field)].label.size(), kMaxLabelLength);
  }
}

TEST_F(FieldTableTest, BoundsAndSteps) {
  const std::tuple<int, std::int32_t, int> cases[] = {
      {1, 0, 0},       {2, 1, 1},     {3, 10, 1},   {4, 13, 1},   {5, 0, 0},    {6, 999999999, 1000},
      {7, 9999999, 100}, {8, 10, 1},  {9, 999, 1},  {10, 99, 1},  {11, 999, 1}, {15, 999999, 1},
      {16, 18, 1},     {23, 18, 1},   {24, 300, 1}, {35, 300, 1}, {36, 600, 1}, {55, 600, 1},
      {56, 100, 1},    {89, 100, 1},
  };
  for (auto [field, bound, step] : cases) {
    SCOPED_TRACE(field);
    EXPECT_EQ(table[static_cast<std::size_t>(field)].upperBound, bound);
    EXPECT_EQ(table[static_cast<std::size_t>(field)].step, step);
  }
}

TEST_F(FieldTableTest, ShownAgeRoundsHalfUp) {
  // The shown age is 0.7 of the stored one: 15 gives 10.5, shown as 11, and 999 gives 699.3, shown
  // as 699. Exact halves come only from odd multiples of 5, hence 5, 15, 45, 535 and 715.
  const std::pair<int, int> cases[] = {{0, 0},  {1, 1},    {2, 1},     {3, 2},     {4, 3},    {5, 4},
                                       {10, 7}, {15, 11},  {45, 32},   {535, 375}, {715, 501}, {999, 699}};
  for (auto [stored, shown] : cases) EXPECT_EQ(ShownAge(static_cast<std::uint16_t>(stored)), shown) << stored;
}

TEST_F(FieldTableTest, ValueTexts) {
  using namespace record;
  // The armor byte is read as signed: 251 - 256 is -5, and 128 is the lowest value, -128.
  record.bytes[kArmor] = 251;
  EXPECT_EQ(ValueText(8), "       -5");
  record.bytes[kArmor] = 128;
  EXPECT_EQ(ValueText(8), "     -128");
  SetI32(record, kGold, 9999999);
  EXPECT_EQ(ValueText(7), "  9999999");
  SetI32(record, kExperience, -1);
  EXPECT_EQ(ValueText(6), "       -1");
  SetU16(record, kAge, 10);
  EXPECT_EQ(ValueText(9), "  7");
  // The table's upper bound does not limit what is shown: 1000 in field 36 (bound 600), 65535 in
  // field 35 (bound 300) and 200 in field 23 (bound 18) appear in full.
  SetU16(record, record::ItemNumber(1), 1000);
  EXPECT_EQ(ValueText(36), "1000");
  SetU16(record, record::SpellMaximum(5), 65535);
  EXPECT_EQ(ValueText(35), "65535");
  record.bytes[kAttributes + 7] = 200;
  EXPECT_EQ(ValueText(23), "200");
  record.bytes[kSkills + 33] = 7;
  EXPECT_EQ(ValueText(89), "  7");
  SetI32(record, kMks, 12);
  EXPECT_EQ(ValueText(15), "    12");

  const std::tuple<std::size_t, std::uint8_t, int, const char*> names_[] = {
      {kRace, 10, 3, "MOOK      "},   {kRace, 11, 3, "?? UNKNOWN ??"}, {kRace, 200, 3, "?? UNKNOWN ??"},
      {kOccupation, 13, 4, "NINJA     "}, {kOccupation, 14, 4, "?? UNKNOWN ??"}, {kOccupation, 15, 4, "?? UNKNOWN ??"},
      {kGender, 0, 2, "MALE  "},      {kGender, 1, 2, "FEMALE"},          {kGender, 2, 2, "??????"},
      {kRace, 0, 3, "HUMAN     "},    {kOccupation, 8, 4, "VALKYRI   "},
  };
  for (auto [offset, code, field, text] : names_) {
    record.bytes[offset] = code;
    EXPECT_EQ(ValueText(field), text);
  }

  // A zero byte does not end the name; all seven cells are written. The cell check below reads the
  // screen left by ValueText(1), so no other drawing may come between.
  const std::uint8_t name[7] = {'A', 'B', 0, 'C', 0, 0, 0};
  std::copy_n(name, 7, record.bytes.begin());
  EXPECT_EQ(ValueText(1).size(), 7u);
  EXPECT_EQ(console.screen.At(3, 1).character, 0);  // shown as a blank cell
}

TEST_F(FieldTableTest, BindingsNameTheCellInItsWidth) {
  ValueBinding name = BindField(record, 1);
  EXPECT_FALSE(name.byteRef || name.wordRef || name.longRef);
  EXPECT_FALSE(BindField(record, 0).byteRef || BindField(record, 90).wordRef);
  // Comparing addresses shows that a binding refers to the record passed in, not to a copy.
  EXPECT_EQ(BindField(record, 9).wordRef.at, &record.bytes[record::kAge]);
  EXPECT_EQ(BindField(record, 12).wordRef.at, &record.bytes[record::kHitPointsMax]);
  EXPECT_EQ(BindField(record, 14).wordRef.at, &record.bytes[record::kStaminaMax]);
  for (int field : {6, 7, 15}) EXPECT_TRUE(BindField(record, field).longRef) << field;
  for (int field : {2, 3, 4, 8, 16, 23, 56, 89}) EXPECT_TRUE(BindField(record, field).byteRef) << field;
  for (int field : {5, 10, 11, 13, 24, 35, 36, 55}) EXPECT_TRUE(BindField(record, field).wordRef) << field;
  EXPECT_EQ(BindField(record, 25).wordRef.at, &record.bytes[42]);
  // Items lie 12 bytes apart, so field 55, nineteen after field 36, is at 64 + 228 = 292.
  EXPECT_EQ(BindField(record, 55).wordRef.at, &record.bytes[64 + 12 * 19]);
  EXPECT_EQ(BindField(record, 56).byteRef.at, &record.bytes[376]);
  EXPECT_EQ(BindField(record, 16).byteRef.at, &record.bytes[368]);
}

}  // namespace
}  // namespace keldoran
