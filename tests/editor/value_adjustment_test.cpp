/*
 * Checks the stepping of values: the range of each field, the refusal of steps that would leave
 * it, and the rules that run afterwards. A test binds a field to its record cell, stores a start
 * value through the binding and passes both to AdjustField, which changes the record in the shared
 * state or shows the error on row 23. The result is read back through the same binding or from the
 * record.
 */
#include "editor/value_adjustment.h"

#include <gtest/gtest.h>

#include "editor/field_presenter.h"
#include "tests/support/editor_fixture.h"

namespace keldoran {
namespace {

class ValueAdjustmentTest : public testing::EditorTest {
 protected:
  // Reads a cell as the number the user sees. Only the armour byte is signed, so 251 counts as -5
  // there but as 251 in other byte fields. A binding without a cell gives 0.
  std::int64_t Value(const ValueBinding& b, int field) {
    if (b.byteRef) return field == kArmorField ? static_cast<std::int8_t>(b.byteRef.Get()) : b.byteRef.Get();
    if (b.wordRef) return b.wordRef.Get();
    if (b.longRef) return b.longRef.Get();
    return 0;
  }
  // Keeps the low bits that fit the cell, so an armour of -8 is stored as 248 and Value turns it
  // back into -8.
  void Store(const ValueBinding& b, std::int64_t value) {
    if (b.byteRef) b.byteRef.Set(static_cast<std::uint8_t>(value & 0xFF));
    if (b.wordRef) b.wordRef.Set(static_cast<std::uint16_t>(value & 0xFFFF));
    if (b.longRef) b.longRef.Set(static_cast<std::int32_t>(value));
  }
  bool ErrorShown() const { return Row(23, 36, 43) == "ERROR!!!"; }
};

TEST_F(ValueAdjustmentTest, StepsWithinTheRangeOrRefusesTheWholeStep) {
  struct Case {
    int field;
    std::int64_t stored;
    const char* op;
    std::int64_t after;  // equal to stored when refused
  };
  // A double sign steps ten times as far, and a step is never shortened to fit: a skill of 95
  // stays 95 on "++" because 105 is above 100. What counts is the result, not the start: armour -8
  // refuses "+", which gives -7, but accepts "++", which gives 2. An operator such as "x" steps up
  // by one. The largest stored values show that sums are formed in a wider type: 65535 + 1 must
  // not become 0.
  const Case cases[] = {
      // byte fields: skills (0..100), attributes (0..18), race (0..10)
      {56, 100, "+", 100},  {56, 0, "-", 0},     {56, 7, "--", 7},    {56, 95, "++", 95},
      {56, 90, "++", 100},  {56, 10, "--", 0},   {56, 120, "+", 120}, {56, 120, "-", 120},
      {56, 120, "--", 120}, {56, 120, "---", 120}, {16, 17, "+", 18},   {16, 18, "+", 18},   {3, 10, "+", 10},
      {3, 9, "+", 10},      {4, 13, "+", 13},    {2, 1, "+", 1},      {2, 1, "-", 0},
      {56, 255, "--", 255}, {56, 5, "x", 6},
      // armour: -5..10, signed byte
      {8, 0, "-", -1},      {8, -5, "-", -5},    {8, -8, "+", -8},    {8, -8, "++", 2},
      {8, 10, "+", 10},     {8, 0, "++", 10},    {8, 1, "--", 1},     {8, -128, "++", -128},
      // word fields: no 16-bit wrap
      {9, 999, "+", 999},   {9, 0, "+", 1},      {36, 65535, "+", 65535}, {36, 600, "+", 600},
      {36, 599, "+", 600},  {36, 0, "-", 0},     {25, 300, "-", 299}, {5, 12, "+", 12},
      {5, 12, "-", 12},     {5, 0, "+", 0},      {10, 90, "++", 90},  {10, 89, "++", 99},
      // long fields: gold steps 100, experience 1000
      {7, 500, "--", 500},  {7, 500, "-", 400},  {7, 9999999, "+", 9999999}, {7, 0, "++", 1000},
      {6, 0, "++", 10000},  {6, 999999999, "+", 999999999}, {6, -1, "+", 999},
      {6, 2147483000, "++", 2147483000}, {15, 999999, "+", 999999}, {15, 5, "-", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field " << c.field << " stored " << c.stored << " op " << c.op);
    // Reads the character afresh, so that no value from an earlier case can set off the rules on
    // maxima.
    ReadCharacter(files, state.roster[0].recordOffset, state.record, &state.seen);
    // Blanks the error of the case before, so that ErrorShown speaks for this step alone.
    WriteAt(console, std::string(29, ' '), 0, 23, 0);
    ValueBinding binding = BindField(state.record, c.field);
    Store(binding, c.stored);
    if (c.field == kArmorField) {
      // Marks the copies with a value armour cannot have, so that a refused step can be seen to
      // leave them alone and an accepted one to overwrite all five.
      for (std::size_t i = 0; i < 5; ++i) state.record.bytes[record::kArmorCopies + i] = 0x33;
    }
    CharacterRecord before = state.record;
    AdjustField(state, c.field, c.op, binding);
    EXPECT_EQ(Value(binding, c.field), c.after);
    // Normally an accepted step changes the value. Field 5 at 0 is the exception: it stays 0 and
    // yet no error appears, so it is named here.
    bool accepted = c.after != c.stored || (c.field == 5 && c.stored == 0);
    EXPECT_EQ(ErrorShown(), !accepted);
    // Only the bound cell, and for armour its five copies, may differ.
    CharacterRecord expected = before;
    // Applies the expected change to a copy of the record, which lets the last comparison catch a
    // write to any other byte.
    Store(BindField(expected, c.field), c.after);
    if (c.field == kArmorField && accepted) {
      for (std::size_t i = 0; i < 5; ++i) expected.bytes[record::kArmorCopies + i] = static_cast<std::uint8_t>(c.after & 0xFF);
    }
    EXPECT_EQ(state.record.bytes, expected.bytes);
  }
}

TEST_F(ValueAdjustmentTest, ArmourCopiesFollowTheArmour) {
  ValueBinding armor = BindField(state.record, kArmorField);
  armor.byteRef.Set(0);
  // Five steps down from 0 give -5, the lowest value allowed, stored as 256 - 5 = 251.
  for (int i = 0; i < 5; ++i) AdjustField(state, kArmorField, "-", armor);
  EXPECT_EQ(state.record.bytes[record::kArmor], 251);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(state.record.bytes[record::kArmorCopies + i], 251);
  // The copies lie 441 to 445 bytes after the name; the bytes on either side must still be those
  // of the file.
  EXPECT_EQ(state.record.bytes[record::kArmorCopies - 1], image.bytes[image.nameOffset + 440]);
  EXPECT_EQ(state.record.bytes[record::kArmorCopies + 5], image.bytes[image.nameOffset + 446]);
}

TEST_F(ValueAdjustmentTest, TheNameNeverChangesAndAlwaysAnswersError) {
  CharacterRecord before = state.record;
  for (const char* op : {"+", "-", "++", "--"}) {
    WriteAt(console, std::string(29, ' '), 0, 23, 0);
    // ShowField returns a binding without a cell for the name, so there is nothing to step and
    // each operator is refused.
    AdjustField(state, 1, op, ShowField(state, 1));
    EXPECT_TRUE(ErrorShown());
    // 0x8F is colour 15 with the blink bit set.
    EXPECT_EQ(Attr(36, 23), 0x8F);
  }
  EXPECT_EQ(state.record.bytes, before.bytes);
}

TEST_F(ValueAdjustmentTest, MaximaAreKeptAfterEveryAdjustmentAcceptedOrNot) {
  using namespace record;
  CharacterRecord& r = state.record;
  SetU16(r, kHitPoints, 200);
  SetU16(r, kHitPointsMax, 150);
  SetU16(r, kStamina, 90);
  SetU16(r, kStaminaMax, 80);
  SetU16(r, SpellCurrent(3), 40);
  SetU16(r, SpellMaximum(3), 30);
  SetU16(r, kLevel, 5);
  AdjustField(state, 5, "+", BindField(r, 5));  // refused, the rules still run
  EXPECT_EQ(GetU16(r, kHitPoints), 150);
  EXPECT_EQ(GetU16(r, kStamina), 80);
  EXPECT_EQ(GetU16(r, SpellCurrent(3)), 30);

  // The step to 151 is within the field's own range, but the maximum of 150 pulls it back.
  AdjustField(state, 11, "+", BindField(r, 11));  // accepted, then undone
  EXPECT_EQ(GetU16(r, kHitPoints), 150);
  AdjustField(state, 12, "-", BindField(r, 12));  // lowering the maximum lowers the current value
  EXPECT_EQ(GetU16(r, kHitPointsMax), 149);
  EXPECT_EQ(GetU16(r, kHitPoints), 149);
  AdjustField(state, 31, "--", BindField(r, 31));
  EXPECT_EQ(GetU16(r, SpellCurrent(3)), 20);
}

}  // namespace
}  // namespace keldoran
