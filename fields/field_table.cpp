#include "fields/field_table.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace keldoran {
namespace {

// The casts narrow without a check, so the offset must fit 16 bits and the widths 8. The kind and
// the cell width must agree: WriteValueText reads four bytes for Signed and two for Age, whatever
// cellWidth says.
constexpr FieldStorage Number(std::size_t offset, int cellWidth, int textWidth, ValueKind kind = ValueKind::Unsigned) {
  return FieldStorage{kind, static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(cellWidth),
                      static_cast<std::uint8_t>(textWidth)};
}

// A byte shown as its name from a name table.
constexpr FieldStorage Code(std::size_t offset, ValueKind kind) {
  // Cell width 1 makes BindField hand out the code byte itself. The text width is 0 because a word
  // is written at its own length.
  return FieldStorage{kind, static_cast<std::uint16_t>(offset), 1, 0};
}

// Everything about one field, in one place.
struct FieldRow {
  int column;
  int row;
  // Trailing blanks count, because ValueColumn adds the label's length to the column: "Level:  "
  // has 8 characters at column 23, so its value starts at 31.
  std::string_view label;
  std::int32_t upperBound;
  int step;
  FieldStorage storage;
};

using namespace record;

// Fields 1..89, in the order Up and Down walk them.
constexpr FieldRow kFieldRows[] = {
    {1, 1, "Name:       ", 0, 0, FieldStorage{ValueKind::Name, kName, 0, 0}},  // 1
    {1, 2, "Gender:     ", 1, 1, Code(kGender, ValueKind::Gender)},  // 2
    {1, 3, "Race:       ", 10, 1, Code(kRace, ValueKind::Race)},  // 3
    {1, 4, "Occupation: ", 13, 1, Code(kOccupation, ValueKind::Occupation)},  // 4
    {23, 1, "Level:  ", 0, 0, Number(kLevel, 2, 9)},  // 5
    {23, 2, "Exp:    ", kExperienceBound, 1000, Number(kExperience, 4, 9, ValueKind::Signed)},  // 6
    {23, 3, "Gold:   ", 9999999, 100, Number(kGold, 4, 9, ValueKind::Signed)},  // 7
    {23, 4, "Armor:  ", 10, 1, Number(kArmor, 1, 9, ValueKind::Armor)},  // 8
    {1, 6, "Age:  ", 999, 1, Number(kAge, 2, 3, ValueKind::Age)},  // 9
    {1, 7, "Life: ", 99, 1, Number(kLife, 2, 3)},  // 10
    {12, 6, "HP:   ", 999, 1, Number(kHitPoints, 2, 4)},  // 11
    {22, 6, "/", 999, 1, Number(kHitPointsMax, 2, 4)},  // 12
    {12, 7, "Stam: ", 999, 1, Number(kStamina, 2, 4)},  // 13
    {22, 7, "/", 999, 1, Number(kStaminaMax, 2, 4)},  // 14
    {29, 6, "MKS: ", 999999, 1, Number(kMks, 4, 6, ValueKind::Signed)},  // 15
    {1, 9, "STR: ", 18, 1, Number(kAttributes + 0, 1, 2)},  // 16
    {1, 10, "INT: ", 18, 1, Number(kAttributes + 1, 1, 2)},  // 17
    {1, 11, "PIE: ", 18, 1, Number(kAttributes + 2, 1, 2)},  // 18
    {1, 12, "VIT: ", 18, 1, Number(kAttributes + 3, 1, 2)},  // 19
    {1, 13, "DEX: ", 18, 1, Number(kAttributes + 4, 1, 2)},  // 20
    {1, 14, "SPD: ", 18, 1, Number(kAttributes + 5, 1, 2)},  // 21
    {1, 15, "PER: ", 18, 1, Number(kAttributes + 6, 1, 2)},  // 22
    {1, 16, "KAR: ", 18, 1, Number(kAttributes + 7, 1, 2)},  // 23
    {11, 11, "Fire:   ", 300, 1, Number(SpellCurrent(0), 2, 4)},  // 24
    {23, 11, "/", 300, 1, Number(SpellMaximum(0), 2, 4)},  // 25
    {11, 12, "Water:  ", 300, 1, Number(SpellCurrent(1), 2, 4)},  // 26
    {23, 12, "/", 300, 1, Number(SpellMaximum(1), 2, 4)},  // 27
    {11, 13, "Air:    ", 300, 1, Number(SpellCurrent(2), 2, 4)},  // 28
    {23, 13, "/", 300, 1, Number(SpellMaximum(2), 2, 4)},  // 29
    {11, 14, "Earth:  ", 300, 1, Number(SpellCurrent(3), 2, 4)},  // 30
    {23, 14, "/", 300, 1, Number(SpellMaximum(3), 2, 4)},  // 31
    {11, 15, "Mental  ", 300, 1, Number(SpellCurrent(4), 2, 4)},  // 32
    {23, 15, "/", 300, 1, Number(SpellMaximum(4), 2, 4)},  // 33
    {11, 16, "Divine: ", 300, 1, Number(SpellCurrent(5), 2, 4)},  // 34
    {23, 16, "/", 300, 1, Number(SpellMaximum(5), 2, 4)},  // 35
    {29, 11, "1] ", kItemNumberBound, 1, Number(ItemNumber(1), 2, 3)},  // 36
    {29, 12, "2] ", kItemNumberBound, 1, Number(ItemNumber(2), 2, 3)},  // 37
    {29, 13, "3] ", kItemNumberBound, 1, Number(ItemNumber(3), 2, 3)},  // 38
    {29, 14, "4] ", kItemNumberBound, 1, Number(ItemNumber(4), 2, 3)},  // 39
    {29, 15, "5] ", kItemNumberBound, 1, Number(ItemNumber(5), 2, 3)},  // 40
    {29, 16, "6] ", kItemNumberBound, 1, Number(ItemNumber(6), 2, 3)},  // 41
    {29, 17, "7] ", kItemNumberBound, 1, Number(ItemNumber(7), 2, 3)},  // 42
    {29, 18, "8] ", kItemNumberBound, 1, Number(ItemNumber(8), 2, 3)},  // 43
    {29, 19, "9] ", kItemNumberBound, 1, Number(ItemNumber(9), 2, 3)},  // 44
    {28, 20, "10] ", kItemNumberBound, 1, Number(ItemNumber(10), 2, 3)},  // 45
    {36, 11, "11] ", kItemNumberBound, 1, Number(ItemNumber(11), 2, 3)},  // 46
    {36, 12, "12] ", kItemNumberBound, 1, Number(ItemNumber(12), 2, 3)},  // 47
    {36, 13, "13] ", kItemNumberBound, 1, Number(ItemNumber(13), 2, 3)},  // 48
    {36, 14, "14] ", kItemNumberBound, 1, Number(ItemNumber(14), 2, 3)},  // 49
    {36, 15, "15] ", kItemNumberBound, 1, Number(ItemNumber(15), 2, 3)},  // 50
    {36, 16, "16] ", kItemNumberBound, 1, Number(ItemNumber(16), 2, 3)},  // 51
    {36, 17, "17] ", kItemNumberBound, 1, Number(ItemNumber(17), 2, 3)},  // 52
    {36, 18, "18] ", kItemNumberBound, 1, Number(ItemNumber(18), 2, 3)},  // 53
    {36, 19, "19] ", kItemNumberBound, 1, Number(ItemNumber(19), 2, 3)},  // 54
    {36, 20, "20] ", kItemNumberBound, 1, Number(ItemNumber(20), 2, 3)},  // 55
    {45, 3, "WAND & DAGGER ", 100, 1, Number(kSkills + 0, 1, 3)},  // 56
    {45, 4, "SWORD         ", 100, 1, Number(kSkills + 1, 1, 3)},  // 57
    {45, 5, "AXE           ", 100, 1, Number(kSkills + 2, 1, 3)},  // 58
    {45, 6, "MACE & FLAIL  ", 100, 1, Number(kSkills + 3, 1, 3)},  // 59
    {45, 7, "POLE & STAFF  ", 100, 1, Number(kSkills + 4, 1, 3)},  // 60
    {45, 8, "THROW         ", 100, 1, Number(kSkills + 5, 1, 3)},  // 61
    {45, 9, "SLING         ", 100, 1, Number(kSkills + 6, 1, 3)},  // 62
    {45, 10, "BOW           ", 100, 1, Number(kSkills + 7, 1, 3)},  // 63
    {45, 11, "SHIELD        ", 100, 1, Number(kSkills + 8, 1, 3)},  // 64
    {45, 12, "HANDS & FEET  ", 100, 1, Number(kSkills + 9, 1, 3)},  // 65
    {45, 13, "SWIMMING      ", 100, 1, Number(kSkills + 10, 1, 3)},  // 66
    {45, 14, "CLIMBING      ", 100, 1, Number(kSkills + 11, 1, 3)},  // 67
    {45, 15, "SCOUTING      ", 100, 1, Number(kSkills + 12, 1, 3)},  // 68
    {45, 16, "MUSIC         ", 100, 1, Number(kSkills + 13, 1, 3)},  // 69
    {45, 17, "ORATORY       ", 100, 1, Number(kSkills + 14, 1, 3)},  // 70
    {45, 18, "LEGERDEMAIN   ", 100, 1, Number(kSkills + 15, 1, 3)},  // 71
    {45, 19, "SKULDUGGERY   ", 100, 1, Number(kSkills + 16, 1, 3)},  // 72
    {63, 3, "NINJUTSU      ", 100, 1, Number(kSkills + 17, 1, 3)},  // 73
    {63, 4, "FIREARMS      ", 100, 1, Number(kSkills + 18, 1, 3)},  // 74
    {63, 5, "REFLEXTION    ", 100, 1, Number(kSkills + 19, 1, 3)},  // 75
    {63, 6, "SNAKE SPEED   ", 100, 1, Number(kSkills + 20, 1, 3)},  // 76
    {63, 7, "EAGLE EYE     ", 100, 1, Number(kSkills + 21, 1, 3)},  // 77
    {63, 8, "POWER STRIKE  ", 100, 1, Number(kSkills + 22, 1, 3)},  // 78
    {63, 9, "MIND CONTROL  ", 100, 1, Number(kSkills + 23, 1, 3)},  // 79
    {63, 10, "ARTIFACTS     ", 100, 1, Number(kSkills + 24, 1, 3)},  // 80
    {63, 11, "MYTHOLOGY     ", 100, 1, Number(kSkills + 25, 1, 3)},  // 81
    {63, 12, "MAPPING       ", 100, 1, Number(kSkills + 26, 1, 3)},  // 82
    {63, 13, "SCRIBE        ", 100, 1, Number(kSkills + 27, 1, 3)},  // 83
    {63, 14, "DIPLOMACY     ", 100, 1, Number(kSkills + 28, 1, 3)},  // 84
    {63, 15, "ALCHEMY       ", 100, 1, Number(kSkills + 29, 1, 3)},  // 85
    {63, 16, "THEOLOGY      ", 100, 1, Number(kSkills + 30, 1, 3)},  // 86
    {63, 17, "THEOSOPHY     ", 100, 1, Number(kSkills + 31, 1, 3)},  // 87
    {63, 18, "THAUMATURGY   ", 100, 1, Number(kSkills + 32, 1, 3)},  // 88
    {63, 19, "KIRIJITSU     ", 100, 1, Number(kSkills + 33, 1, 3)},  // 89
};
// Lookups go up to kFieldCount, so a missing row would mean reading past the end. Only the count
// is checked; the order must be kept by hand, since the header's group constants (spells from 24,
// equipment 36 to 55, skills from 56) are positions in this list.
static_assert(std::size(kFieldRows) == kFieldCount);

// Has no range check: field 0 would index row -1. Callers test the number first; field 89 gives
// index 88, the last row.
const FieldStorage& StorageOf(int field) { return kFieldRows[field - 1].storage; }

}  // namespace

void BuildFieldTable(FieldTable& table, NameTables& names) {
  FillNameTables(names);
  table[0] = FieldDescriptor{};
  // The constant rows count from 0 and the table from 1, so field 24 is read from row 23 and
  // written to table[24].
  for (int field = 1; field <= kFieldCount; ++field) {
    const FieldRow& from = kFieldRows[field - 1];
    FieldDescriptor& row = table[static_cast<std::size_t>(field)];
    row.column = static_cast<std::int16_t>(from.column);
    row.row = static_cast<std::int16_t>(from.row);
    // The skill labels use all 14 characters. A longer label would be cut here, and its value
    // would follow the cut text directly.
    row.label = std::string(from.label.substr(0, kMaxLabelLength));
    row.upperBound = from.upperBound;
    row.step = static_cast<std::int16_t>(from.step);
  }
}

ValueKind FieldKind(int field) {
  // The range test must come first, as it keeps StorageOf from indexing outside the rows.
  return field >= 1 && field <= kFieldCount ? StorageOf(field).kind : ValueKind::Unsigned;
}

// Works in whole numbers; adding 5 before dividing by 10 rounds a half up. Stored 5 gives (35 + 5)
// / 10 = 4, and stored 6 gives 47 / 10 = 4 as well, so a shown age can't be turned back into one
// stored value.
int ShownAge(std::uint16_t stored) { return (7 * static_cast<int>(stored) + 5) / 10; }

// At most one of the three references is set, and it points into the caller's record, so the
// binding must not outlive it. The references carry raw cell values: armor of -5 comes out of
// byteRef as 251, and age comes out unscaled.
ValueBinding BindField(CharacterRecord& record, int field) {
  ValueBinding binding;
  // The lower limit is 2 because field 1 is the name, a run of characters with no single number to
  // bind.
  if (field < 2 || field > kFieldCount) return binding;
  const FieldStorage& storage = StorageOf(field);
  std::uint8_t* cell = &record.bytes[storage.offset];
  switch (storage.cellWidth) {
    case 1: binding.byteRef.at = cell; break;
    case 2: binding.wordRef.at = cell; break;
    case 4: binding.longRef.at = cell; break;
    default: break;
  }
  return binding;
}

namespace {

// A number in decimal, right-aligned in the width with leading blanks; a
// longer one in full.
std::string NumberText(std::int32_t value, int width) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  std::string text;
  if (width > length) text.assign(static_cast<std::size_t>(width - length), ' ');
  text.append(digits, static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string ValueText(const NameTables& names, const CharacterRecord& record, int field) {
  if (field < 1 || field > kFieldCount) return "";
  const FieldStorage& storage = StorageOf(field);
  const std::uint8_t* cell = &record.bytes[storage.offset];
  switch (storage.kind) {
    case ValueKind::Name: return std::string(reinterpret_cast<const char*>(cell), record::kNameLength);
    case ValueKind::Gender: return std::string(GenderName(names, *cell));
    case ValueKind::Race: return std::string(RaceName(names, *cell));
    case ValueKind::Occupation: return std::string(OccupationName(names, *cell));
    case ValueKind::Armor: return NumberText(static_cast<std::int8_t>(*cell), storage.textWidth);
    case ValueKind::Age: return NumberText(ShownAge(GetU16(cell)), storage.textWidth);
    case ValueKind::Signed: return NumberText(GetI32(cell), storage.textWidth);
    case ValueKind::Unsigned: return NumberText(storage.cellWidth == 1 ? GetU8(cell) : GetU16(cell), storage.textWidth);
  }
  return "";
}

std::string ItemText(const ItemNameTable& items, std::uint16_t item) {
  if (item == 0) return std::string(kItemNameLength, ' ');
  if (item < kItemCount) return items[item];
  std::string unknown(kUnknownName);
  unknown.resize(kItemNameLength, ' ');
  return unknown;
}

}  // namespace keldoran
