/*
 * Makes up a save file and an item list. MakeSaveFile lays down filler, one record per member and
 * more filler, with a single generator seeded from the options feeding it all, so the same options
 * give the same bytes on the same standard library. WriteSample builds both files in memory and
 * then stores them in a folder.
 */
#include "tools/sample.h"

#include <cstdio>

namespace keldoran::sample {
namespace {

std::uint32_t Between(std::mt19937& random, std::uint32_t low, std::uint32_t high) {
  return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
}

}  // namespace

CharacterRecord MakeCharacter(std::mt19937& random, const Member& member) {
  using namespace record;
  CharacterRecord r;
  // Random bytes go in first and the known fields over them, so bytes that no field sets are not
  // conveniently zero. The order of draws matters: one more draw changes everything after it for a
  // given seed.
  for (auto& b : r.bytes) b = static_cast<std::uint8_t>(Between(random, 0, 255));
  // Longer names are cut and shorter ones padded with zeros. A name that fills the field has no
  // zero after it.
  for (std::size_t i = 0; i < kNameLength; ++i) {
    r.bytes[kName + i] = i < member.name.size() ? static_cast<std::uint8_t>(member.name[i]) : 0;
  }
  SetU16(r, kAge, static_cast<std::uint16_t>(Between(random, 25, 80)));
  SetI32(r, kExperience, static_cast<std::int32_t>(Between(random, 1000, 900000)));
  SetI32(r, kMks, static_cast<std::int32_t>(Between(random, 0, 5000)));
  SetI32(r, kGold, static_cast<std::int32_t>(Between(random, 0, 250000)));
  std::uint16_t hpMax = static_cast<std::uint16_t>(Between(random, 20, 180));
  SetU16(r, kHitPointsMax, hpMax);
  // Drawn from 1 up to the maximum just chosen, so the current value never exceeds it. The maximum
  // must be drawn first; stamina and the spell points follow the same pattern.
  SetU16(r, kHitPoints, static_cast<std::uint16_t>(Between(random, 1, hpMax)));
  std::uint16_t stamMax = static_cast<std::uint16_t>(Between(random, 20, 150));
  SetU16(r, kStaminaMax, stamMax);
  SetU16(r, kStamina, static_cast<std::uint16_t>(Between(random, 1, stamMax)));
  SetU16(r, kLevel, member.level);
  SetU16(r, kLife, static_cast<std::uint16_t>(Between(random, 1, 9)));
  for (std::size_t realm = 0; realm < kRealms; ++realm) {
    std::uint16_t max = static_cast<std::uint16_t>(Between(random, 0, 60));
    SetU16(r, SpellMaximum(realm), max);
    SetU16(r, SpellCurrent(realm), static_cast<std::uint16_t>(Between(random, 0, max)));
  }
  for (std::size_t slot = 1; slot <= kEquipmentSlots; ++slot) {
    // Slots count from 1. The first eight get items 1 to 600, the range that MakeItemList names,
    // and the rest get 0, its first line.
    SetU16(r, ItemNumber(slot), slot <= 8 ? static_cast<std::uint16_t>(Between(random, 1, 600)) : 0);
  }
  for (std::size_t i = 0; i < 8; ++i) r.bytes[kAttributes + i] = static_cast<std::uint8_t>(Between(random, 8, 18));
  for (std::size_t i = 0; i < kSkillCount; ++i) {
    // About one skill in four gets a value from 1 to 60; the others are 0.
    r.bytes[kSkills + i] = static_cast<std::uint8_t>(Between(random, 0, 3) == 0 ? Between(random, 1, 60) : 0);
  }
  // Ranges from -2 to 10 and is stored as a signed byte, so a draw of 0 becomes -2, kept as 254.
  // The copies must hold the same value.
  auto armor = static_cast<std::uint8_t>(static_cast<std::int8_t>(Between(random, 0, 12)) - 2);
  r.bytes[kArmor] = armor;
  for (std::size_t i = 0; i < kArmorCopyCount; ++i) r.bytes[kArmorCopies + i] = armor;
  r.bytes[kRace] = static_cast<std::uint8_t>(Between(random, 0, 10));
  r.bytes[kGender] = static_cast<std::uint8_t>(Between(random, 0, 1));
  r.bytes[kOccupation] = static_cast<std::uint8_t>(Between(random, 0, 13));
  return r;
}

SaveImage MakeSaveFile(const Options& options) {
  std::mt19937 random(options.seed);
  SaveImage image;
  // The first byte of the first member's name, or -1 if there is none, which no byte equals. The
  // cast to unsigned keeps characters above 127 comparable with the draws of 0 to 255.
  const auto avoid = options.members.empty() || options.members[0].name.empty()
                         ? -1
                         : static_cast<int>(static_cast<std::uint8_t>(options.members[0].name[0]));
  // Draws again until the byte differs from that first letter, so the name cannot begin in the
  // filler and a search meets no chance match ahead of the first record.
  auto filler = [&] {
    int b;
    do {
      b = static_cast<int>(Between(random, 0, 255));
    } while (b == avoid);
    return static_cast<std::uint8_t>(b);
  };
  for (std::size_t i = 0; i < options.leadingBytes; ++i) image.bytes.push_back(filler());
  image.nameOffset = static_cast<std::int64_t>(image.bytes.size());
  for (const Member& member : options.members) {
    CharacterRecord r = MakeCharacter(random, member);
    image.bytes.insert(image.bytes.end(), r.bytes.begin(), r.bytes.end());
  }
  for (std::size_t i = 0; i < options.trailingBytes; ++i) image.bytes.push_back(filler());
  return image;
}

std::string MakeItemList() {
  static const char* const kMaterials[] = {"RUSTY", "OAKEN", "BRONZE", "IRON", "STEEL", "SILVER", "ELVEN",
                                           "RUNED", "GLASS", "BONE", "COPPER", "AMBER", "FROST", "EMBER",
                                           "SHADOW", "GILDED", "CRYSTAL", "STONE", "MOSSY", "ASHEN",
                                           "VIOLET", "THORNED", "SUNLIT", "HOLLOW", "WOVEN"};
  static const char* const kThings[] = {"DAGGER", "SWORD", "AXE", "MACE", "STAFF", "SLING", "BOW",
                                        "SHIELD", "HELM", "GLOVES", "BOOTS", "CLOAK", "RING", "AMULET",
                                        "ROBE", "SPEAR", "FLAIL", "WAND", "LANTERN", "FLASK", "SCROLL",
                                        "HAMMER", "BUCKLER", "GIRDLE"};
  std::string list = "(NOTHING)\r\n";
  std::size_t n = 1;
  for (const char* thing : kThings) {
    for (const char* material : kMaterials) {
      // 25 materials times 24 things make exactly 600 names, so this stops the list only if words
      // are added. The material changes fastest: item 1 is RUSTY DAGGER and item 26 RUSTY SWORD.
      if (n > 600) break;
      std::string name = std::string(material) + " " + thing;
      list += name.substr(0, 22) + "\r\n";
      ++n;
    }
  }
  return list;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  // Closing comes first in the expression, so the file is closed even after a short write. Its
  // result counts too, as buffered bytes may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

bool WriteSample(const std::string& folder, const Options& options) {
  SaveImage image = MakeSaveFile(options);
  std::string items = MakeItemList();
  // If the first file fails, the second is not attempted; if the second fails, the first stays in
  // the folder.
  return WriteFile(folder + "/savegame.dbs", image.bytes.data(), image.bytes.size()) &&
         WriteFile(folder + "/equiplis.dat", items.data(), items.size());
}

}  // namespace keldoran::sample
