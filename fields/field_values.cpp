#include "fields/field_values.h"

#include <array>
#include <string>

namespace keldoran {
namespace {

// The keys of fields 1..89, made once from their labels where they follow them.
struct Keys {
  std::array<std::string, kFieldCount + 1> byField;
  Keys() {
    static constexpr const char* kFixed[] = {
        "name",         "gender",    "race",    "occupation", "level",      "experience", "gold",
        "armor",        "age",       "life",    "hitPoints",  "hitPointsMax", "stamina",  "staminaMax",
        "mks",          "STR",       "INT",     "PIE",        "VIT",        "DEX",        "SPD",
        "PER",          "KAR",       "fire",    "fireMax",    "water",      "waterMax",   "air",
        "airMax",       "earth",     "earthMax", "mental",    "mentalMax",  "divine",     "divineMax",
    };
    int field = 1;
    for (const char* key : kFixed) byField[static_cast<std::size_t>(field++)] = key;
    for (int slot = 1; field <= kLastEquipmentField; ++slot) {
      byField[static_cast<std::size_t>(field++)] = "slot" + std::to_string(slot);
    }
    FieldTable table;
    NameTables names;
    BuildFieldTable(table, names);
    for (; field <= kFieldCount; ++field) {
      std::string label = table[static_cast<std::size_t>(field)].label;
      label.erase(label.find_last_not_of(' ') + 1);
      byField[static_cast<std::size_t>(field)] = label;
    }
  }
};

const Keys& AllKeys() {
  static const Keys keys;
  return keys;
}

}  // namespace

std::string_view FieldKey(int field) {
  if (field < 1 || field > kFieldCount) return {};
  return AllKeys().byField[static_cast<std::size_t>(field)];
}

int FieldOfKey(std::string_view key) {
  for (int field = 1; field <= kFieldCount; ++field) {
    if (AllKeys().byField[static_cast<std::size_t>(field)] == key) return field;
  }
  return 0;
}

std::int32_t StoredValue(const CharacterRecord& record, int field) {
  // Only read through: the binding is the one way to the field's cell.
  const ValueBinding binding = BindField(const_cast<CharacterRecord&>(record), field);
  if (binding.byteRef) {
    return FieldKind(field) == ValueKind::Armor ? static_cast<std::int8_t>(binding.byteRef.Get())
                                                : binding.byteRef.Get();
  }
  if (binding.wordRef) return binding.wordRef.Get();
  if (binding.longRef) return binding.longRef.Get();
  return 0;
}

std::int32_t LowerLimit(int field) { return FieldKind(field) == ValueKind::Armor ? -5 : 0; }

void StoreValue(CharacterRecord& record, int field, std::int32_t value) {
  const ValueBinding binding = BindField(record, field);
  if (binding.byteRef) binding.byteRef.Set(static_cast<std::uint8_t>(value & 0xFF));
  if (binding.wordRef) binding.wordRef.Set(static_cast<std::uint16_t>(value & 0xFFFF));
  if (binding.longRef) binding.longRef.Set(value);
}

void KeepConsistent(CharacterRecord& record, bool armorChanged) {
  if (armorChanged) {
    for (std::size_t i = 0; i < record::kArmorCopyCount; ++i) {
      record.bytes[record::kArmorCopies + i] = record.bytes[record::kArmor];
    }
  }
  auto lowerTo = [&](std::size_t current, std::size_t maximum) {
    if (GetU16(record, current) > GetU16(record, maximum)) SetU16(record, current, GetU16(record, maximum));
  };
  lowerTo(record::kHitPoints, record::kHitPointsMax);
  lowerTo(record::kStamina, record::kStaminaMax);
  for (std::size_t realm = 0; realm < record::kRealms; ++realm) {
    lowerTo(record::SpellCurrent(realm), record::SpellMaximum(realm));
  }
}

}  // namespace keldoran
