#include "fields/field_table.h"

#include <string_view>

namespace keldoran {
namespace {

struct Fixed {
  int column;
  int row;
  std::string_view label;
  std::int32_t upperBound;
  int step;
};

// Fields 1..23, one by one.
constexpr Fixed kFirstFields[] = {
    {1, 1, "Name:       ", 0, 0},        {1, 2, "Gender:     ", 1, 1},
    {1, 3, "Race:       ", 10, 1},       {1, 4, "Occupation: ", 13, 1},
    {23, 1, "Level:  ", 0, 0},           {23, 2, "Exp:    ", kExperienceBound, 1000},
    {23, 3, "Gold:   ", 9999999, 100},   {23, 4, "Armor:  ", 10, 1},
    {1, 6, "Age:  ", 999, 1},            {1, 7, "Life: ", 99, 1},
    {12, 6, "HP:   ", 999, 1},           {22, 6, "/", 999, 1},
    {12, 7, "Stam: ", 999, 1},           {22, 7, "/", 999, 1},
    {29, 6, "MKS: ", 999999, 1},         {1, 9, "STR: ", 18, 1},
    {1, 10, "INT: ", 18, 1},             {1, 11, "PIE: ", 18, 1},
    {1, 12, "VIT: ", 18, 1},             {1, 13, "DEX: ", 18, 1},
    {1, 14, "SPD: ", 18, 1},             {1, 15, "PER: ", 18, 1},
    {1, 16, "KAR: ", 18, 1},
};

constexpr std::string_view kRealmLabels[] = {"Fire:   ", "Water:  ", "Air:    ",
                                             "Earth:  ", "Mental  ", "Divine: "};

constexpr std::string_view kSkillLabels[] = {
    "WAND & DAGGER ", "SWORD         ", "AXE           ", "MACE & FLAIL  ", "POLE & STAFF  ",
    "THROW         ", "SLING         ", "BOW           ", "SHIELD        ", "HANDS & FEET  ",
    "SWIMMING      ", "CLIMBING      ", "SCOUTING      ", "MUSIC         ", "ORATORY       ",
    "LEGERDEMAIN   ", "SKULDUGGERY   ", "NINJUTSU      ", "FIREARMS      ", "REFLEXTION    ",
    "SNAKE SPEED   ", "EAGLE EYE     ", "POWER STRIKE  ", "MIND CONTROL  ", "ARTIFACTS     ",
    "MYTHOLOGY     ", "MAPPING       ", "SCRIBE        ", "DIPLOMACY     ", "ALCHEMY       ",
    "THEOLOGY      ", "THEOSOPHY     ", "THAUMATURGY   ", "KIRIJITSU     ",
};

void Set(FieldDescriptor& row, int column, int rowNumber, std::string_view label, std::int32_t upperBound,
         int step) {
  row.column = static_cast<std::int16_t>(column);
  row.row = static_cast<std::int16_t>(rowNumber);
  row.label = std::string(label.substr(0, kMaxLabelLength));
  row.upperBound = upperBound;
  row.step = static_cast<std::int16_t>(step);
}

constexpr FieldStorage Number(std::size_t offset, int cellWidth, int textWidth, ValueKind kind = ValueKind::Unsigned) {
  return FieldStorage{kind, static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(cellWidth),
                      static_cast<std::uint8_t>(textWidth)};
}

}  // namespace

void BuildFieldTable(FieldTable& table, NameTables& names) {
  FillNameTables(names);
  table[0] = FieldDescriptor{};
  int field = 1;
  for (const Fixed& f : kFirstFields) Set(table[field++], f.column, f.row, f.label, f.upperBound, f.step);
  for (int realm = 0; realm < 6; ++realm) {
    Set(table[field++], 11, 11 + realm, kRealmLabels[realm], 300, 1);
    Set(table[field++], 23, 11 + realm, "/", 300, 1);
  }
  for (int slot = 1; slot <= 20; ++slot) {
    std::string label = std::to_string(slot) + "] ";
    int column = slot <= 9 ? 29 : slot == 10 ? 28 : 36;
    int row = slot <= 10 ? 10 + slot : slot;
    Set(table[field++], column, row, label, kItemNumberBound, 1);
  }
  for (int skill = 1; skill <= 34; ++skill) {
    bool left = skill <= 17;
    Set(table[field++], left ? 45 : 63, left ? skill + 2 : skill - 15, kSkillLabels[skill - 1], 100, 1);
  }
}

FieldStorage StorageOf(int field) {
  using namespace record;
  if (field == 1) return FieldStorage{ValueKind::Name, kName, 0, 0};
  if (field == 2) return FieldStorage{ValueKind::Gender, kGender, 1, 0};
  if (field == 3) return FieldStorage{ValueKind::Race, kRace, 1, 0};
  if (field == 4) return FieldStorage{ValueKind::Occupation, kOccupation, 1, 0};
  if (field == 5) return Number(kLevel, 2, 9);
  if (field == 6) return Number(kExperience, 4, 9, ValueKind::Signed);
  if (field == 7) return Number(kGold, 4, 9, ValueKind::Signed);
  if (field == 8) return Number(kArmor, 1, 9, ValueKind::Armor);
  if (field == 9) return Number(kAge, 2, 3, ValueKind::Age);
  if (field == 10) return Number(kLife, 2, 3);
  if (field >= 11 && field <= 14) return Number(kHitPoints + 2 * static_cast<std::size_t>(field - 11), 2, 4);
  if (field == 15) return Number(kMks, 4, 6, ValueKind::Signed);
  if (field >= 16 && field <= 23) return Number(kAttributes + static_cast<std::size_t>(field - 16), 1, 2);
  if (field >= 24 && field <= 35) return Number(kSpellPoints + 2 * static_cast<std::size_t>(field - 24), 2, 4);
  if (field >= 36 && field <= 55) return Number(ItemNumber(static_cast<std::size_t>(field - 35)), 2, 3);
  return Number(kSkills + static_cast<std::size_t>(field - 56), 1, 3);
}

int ShownAge(std::uint16_t stored) { return (7 * static_cast<int>(stored) + 5) / 10; }

ValueBinding BindField(CharacterRecord& record, int field) {
  ValueBinding binding;
  if (field < 2 || field > kFieldCount) return binding;
  FieldStorage storage = StorageOf(field);
  std::uint8_t* cell = &record.bytes[storage.offset];
  switch (storage.cellWidth) {
    case 1: binding.byteRef.at = cell; break;
    case 2: binding.wordRef.at = cell; break;
    case 4: binding.longRef.at = cell; break;
    default: break;
  }
  return binding;
}

void WriteValueText(Console& console, const NameTables& names, const CharacterRecord& record, int field) {
  FieldStorage storage = StorageOf(field);
  const std::uint8_t* cell = &record.bytes[storage.offset];
  switch (storage.kind) {
    case ValueKind::Name:
      for (std::size_t i = 0; i < record::kNameLength; ++i) {
        WriteText(console, std::string_view(reinterpret_cast<const char*>(cell + i), 1));
      }
      return;
    case ValueKind::Gender: WriteText(console, GenderName(names, *cell)); return;
    case ValueKind::Race: WriteText(console, RaceName(names, *cell)); return;
    case ValueKind::Occupation: WriteText(console, OccupationName(names, *cell)); return;
    case ValueKind::Armor: WriteNumber(console, static_cast<std::int8_t>(*cell), storage.textWidth); return;
    case ValueKind::Age: WriteNumber(console, ShownAge(GetU16(cell)), storage.textWidth); return;
    case ValueKind::Signed: WriteNumber(console, GetI32(cell), storage.textWidth); return;
    case ValueKind::Unsigned:
      WriteNumber(console, storage.cellWidth == 1 ? GetU8(cell) : GetU16(cell), storage.textWidth);
      return;
  }
}

}  // namespace keldoran
