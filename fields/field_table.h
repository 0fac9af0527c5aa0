// The 89 fields of the editor: where each stands, its label, its limits and
// step, the record cell that holds it and how its value is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fields/name_tables.h"
#include "savedata/character_record.h"
#include "savedata/item_names.h"

namespace keldoran {

constexpr int kFieldCount = 89;
constexpr std::size_t kMaxLabelLength = 14;

// Field groups, which also decide the label colours.
constexpr int kFirstSpellField = 24;
constexpr int kFirstEquipmentField = 36;
constexpr int kLastEquipmentField = 55;
constexpr int kFirstSkillField = 56;
constexpr int kArmorField = 8;  // the one signed field, stepped from -5

constexpr std::int32_t kExperienceBound = 999999999;  // fills the nine columns of its value
constexpr std::int32_t kItemNumberBound = 600;        // the last entry of the item list

struct FieldDescriptor {
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::string label;
  std::int32_t upperBound = 0;
  std::int16_t step = 0;
};

// Rows 1..89; row 0 is unused.
using FieldTable = std::array<FieldDescriptor, kFieldCount + 1>;

enum class ValueKind { Name, Gender, Race, Occupation, Unsigned, Signed, Armor, Age };

// Where a field's value lives in the record and how it is shown.
struct FieldStorage {
  ValueKind kind;
  std::uint16_t offset;
  std::uint8_t cellWidth;  // bytes: 1, 2 or 4; 0 for the name, which is never bound
  std::uint8_t textWidth;  // columns of a number, right-aligned
};

// What a field 1..89 holds (Unsigned for numbers outside 1..89).
ValueKind FieldKind(int field);

// Fills the field table, from one fixed row per field, and the name tables.
void BuildFieldTable(FieldTable& table, NameTables& names);

inline int ValueColumn(const FieldDescriptor& row) { return row.column + static_cast<int>(row.label.size()); }

// The shown age: the stored value times 0.7, a half rounded up.
int ShownAge(std::uint16_t stored);

// References to a cell of the record buffer; unset when at is null.
struct ByteRef {
  std::uint8_t* at = nullptr;
  explicit operator bool() const { return at != nullptr; }
  std::uint8_t Get() const { return GetU8(at); }
  void Set(std::uint8_t v) const { SetU8(at, v); }
};
struct WordRef {
  std::uint8_t* at = nullptr;
  explicit operator bool() const { return at != nullptr; }
  std::uint16_t Get() const { return GetU16(at); }
  void Set(std::uint16_t v) const { SetU16(at, v); }
};
struct LongRef {
  std::uint8_t* at = nullptr;
  explicit operator bool() const { return at != nullptr; }
  std::int32_t Get() const { return GetI32(at); }
  void Set(std::int32_t v) const { SetI32(at, v); }
};

struct ValueBinding {
  ByteRef byteRef;
  WordRef wordRef;
  LongRef longRef;
};

// The binding of a field 1..89 to its cell; empty for the name and for numbers outside 1..89.
ValueBinding BindField(CharacterRecord& record, int field);

// The field's value text as the screen writes it after the label, for the
// record as it holds it now: a number right-aligned in its width, a name as
// its table has it, the seven bytes of the name as they are. Empty for
// numbers outside 1..89.
std::string ValueText(const NameTables& names, const CharacterRecord& record, int field);

// The text of an item number on the item name line: blanks for 0, the item's
// name, or "?? UNKNOWN ??" for a number past the list (the blanks keep a
// stale name from showing).
std::string ItemText(const ItemNameTable& items, std::uint16_t item);

}  // namespace keldoran
