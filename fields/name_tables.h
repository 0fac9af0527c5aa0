// The words for the race, occupation and gender codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keldoran {

// The word for a code past the end of the race and occupation tables, and
// for an item number past the item list.
inline constexpr std::string_view kUnknownName = "?? UNKNOWN ??";

struct NameTables {
  std::array<std::string, 12> raceNames;        // 0..11
  std::array<std::string, 15> occupationNames;  // 0..14
  std::array<std::string, 2> genderNames;       // 0..1
};

void FillNameTables(NameTables& tables);

// The entry for a stored code. Codes past the end of a table, which only a
// file can hold, give "?? UNKNOWN ??" (race, occupation) or "??????" (gender).
std::string_view RaceName(const NameTables& tables, std::uint8_t code);
std::string_view OccupationName(const NameTables& tables, std::uint8_t code);
std::string_view GenderName(const NameTables& tables, std::uint8_t code);

}  // namespace keldoran
