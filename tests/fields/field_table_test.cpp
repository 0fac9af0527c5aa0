#include "fields/field_table.h"

#include <gtest/gtest.h>

#include <string>

#include "fields/field_values.h"

namespace keldoran {
namespace {

class FieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildFieldTable(table, names); }
  std::string ValueText(int field) { return keldoran::ValueText(names, record, field); }
  FieldTable table;
  NameTables names;
  CharacterRecord record;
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

  const std::uint8_t name[7] = {'A', 'B', 0, 'C', 0, 0, 0};
  std::copy_n(name, 7, record.bytes.begin());
  EXPECT_EQ(ValueText(1), std::string("AB\0C\0\0\0", 7));  // the zero bytes too, which show as blanks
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

// The names the party's text form gives the fields, and the numbers a field
// holds as the import reads and stores them.
TEST_F(FieldTableTest, KeysAndStoredValues) {
  const std::pair<int, const char*> keys[] = {
      {1, "name"},     {8, "armor"},  {12, "hitPointsMax"}, {15, "mks"},      {16, "STR"},
      {23, "KAR"},     {25, "fireMax"}, {33, "mentalMax"},  {36, "slot1"},    {55, "slot20"},
      {56, "WAND & DAGGER"}, {75, "REFLEXTION"}, {89, "KIRIJITSU"},
  };
  for (auto [field, key] : keys) {
    EXPECT_EQ(FieldKey(field), key);
    EXPECT_EQ(FieldOfKey(key), field);
  }
  EXPECT_EQ(FieldOfKey("str"), 0);
  EXPECT_EQ(FieldOfKey("WAND & DAGGER "), 0);
  for (int field = 1; field <= kFieldCount; ++field) EXPECT_EQ(FieldOfKey(FieldKey(field)), field);

  const std::tuple<int, std::int32_t, std::size_t, std::vector<std::uint8_t>> stores[] = {
      {8, -5, record::kArmor, {251}},            {8, 10, record::kArmor, {10}},
      {9, 999, record::kAge, {0xE7, 0x03}},      {6, 999999999, record::kExperience, {0xFF, 0xC9, 0x9A, 0x3B}},
      {36, 600, record::ItemNumber(1), {0x58, 0x02}}, {89, 100, record::kSkills + 33, {100}},
  };
  for (const auto& [field, value, offset, bytes] : stores) {
    SCOPED_TRACE(field);
    CharacterRecord before = record;
    StoreValue(record, field, value);
    EXPECT_EQ(StoredValue(record, field), value);
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(record.bytes[offset + i], bytes[i]);
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      if (i < offset || i >= offset + bytes.size()) {
        EXPECT_EQ(record.bytes[i], before.bytes[i]) << i;
      }
    }
  }
  record.bytes[record::kArmor] = 128;
  EXPECT_EQ(StoredValue(record, 8), -128);
  EXPECT_EQ(StoredValue(record, 1), 0);
  EXPECT_EQ(LowerLimit(8), -5);
  EXPECT_EQ(LowerLimit(9), 0);
}

}  // namespace
}  // namespace keldoran
