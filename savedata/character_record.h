// One party member's 584 bytes as the save file holds them. Values are
// little-endian and unaligned, so they are assembled from bytes; every byte
// the editor does not interpret is carried through untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace keldoran {

constexpr std::size_t kRecordSize = 584;

namespace record {
constexpr std::size_t kName = 0;
constexpr std::size_t kNameLength = 7;
constexpr std::size_t kAge = 9;
constexpr std::size_t kExperience = 12;
constexpr std::size_t kMks = 16;
constexpr std::size_t kGold = 20;
constexpr std::size_t kHitPoints = 24;
constexpr std::size_t kHitPointsMax = 26;
constexpr std::size_t kStamina = 28;
constexpr std::size_t kStaminaMax = 30;
constexpr std::size_t kLevel = 36;
constexpr std::size_t kLife = 38;
constexpr std::size_t kSpellPoints = 40;  // realm r: current at 40 + 4r, maximum at 42 + 4r
constexpr std::size_t kRealms = 6;
constexpr std::size_t kEquipment = 64;  // slot s (1..20): item number at 64 + 12 (s - 1)
constexpr std::size_t kEquipmentSlotSize = 12;
constexpr std::size_t kEquipmentSlots = 20;
constexpr std::size_t kAttributes = 368;  // STR INT PIE VIT DEX SPD PER KAR
constexpr std::size_t kSkills = 376;      // skill i (1..34) at 375 + i
constexpr std::size_t kSkillCount = 34;
constexpr std::size_t kArmor = 438;
constexpr std::size_t kArmorCopies = 441;
constexpr std::size_t kArmorCopyCount = 5;
constexpr std::size_t kRace = 567;
constexpr std::size_t kGender = 568;
constexpr std::size_t kOccupation = 569;

constexpr std::size_t SpellCurrent(std::size_t realm) { return kSpellPoints + 4 * realm; }
constexpr std::size_t SpellMaximum(std::size_t realm) { return kSpellPoints + 4 * realm + 2; }
constexpr std::size_t ItemNumber(std::size_t slot) { return kEquipment + kEquipmentSlotSize * (slot - 1); }
}  // namespace record

struct CharacterRecord {
  std::array<std::uint8_t, kRecordSize> bytes{};
};

// Unaligned little-endian access to a cell of any buffer.
std::uint8_t GetU8(const std::uint8_t* at);
std::uint16_t GetU16(const std::uint8_t* at);
std::int32_t GetI32(const std::uint8_t* at);
void SetU8(std::uint8_t* at, std::uint8_t value);
void SetU16(std::uint8_t* at, std::uint16_t value);
void SetI32(std::uint8_t* at, std::int32_t value);

inline std::uint8_t GetU8(const CharacterRecord& r, std::size_t offset) { return GetU8(&r.bytes[offset]); }
inline std::uint16_t GetU16(const CharacterRecord& r, std::size_t offset) { return GetU16(&r.bytes[offset]); }
inline std::int32_t GetI32(const CharacterRecord& r, std::size_t offset) { return GetI32(&r.bytes[offset]); }
inline void SetU8(CharacterRecord& r, std::size_t offset, std::uint8_t v) { SetU8(&r.bytes[offset], v); }
inline void SetU16(CharacterRecord& r, std::size_t offset, std::uint16_t v) { SetU16(&r.bytes[offset], v); }
inline void SetI32(CharacterRecord& r, std::size_t offset, std::int32_t v) { SetI32(&r.bytes[offset], v); }

}  // namespace keldoran
