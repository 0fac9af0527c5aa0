/*
 * Holds the race, occupation and gender words and finds them by the code a record stores.
 * FillNameTables must run before the lookups; until then a code within range gives an empty text.
 * The views returned point into the caller's tables or at constants, so they hold only while those
 * tables live unchanged.
 */
#include "fields/name_tables.h"

#include <initializer_list>

namespace keldoran {
namespace {

constexpr std::string_view kUnknownGender = "??????";

template <std::size_t N>
void Fill(std::array<std::string, N>& table, std::initializer_list<std::string_view> texts, std::size_t maxLength) {
  // Nothing checks i against N: a list may not be longer than its table, and a shorter one leaves
  // the remaining entries as they were.
  std::size_t i = 0;
  for (std::string_view text : texts) table[i++] = std::string(text.substr(0, maxLength));
}

template <std::size_t N>
std::string_view Lookup(const std::array<std::string, N>& table, std::uint8_t code, std::string_view beyond) {
  return code < N ? std::string_view(table[code]) : beyond;
}

}  // namespace

void FillNameTables(NameTables& tables) {
  Fill(tables.raceNames,
       {"HUMAN     ", "ELF       ", "DWARF     ", "GNOME     ", "HOBBIT    ", "FAERIE    ", "LIZARDMAN ",
        "DRACON    ", "FELPURR   ", "RAWULF    ", "MOOK      ", kUnknownName},
       13);
  Fill(tables.occupationNames,
       {"FIGHTER   ", "MAGE      ", "PRIEST    ", "THIEF     ", "RANGER    ", "ALCHEMIST ", "BARD      ",
        "PSIONIC   ", "VALKYRI   ", "BISHOP    ", "LORD      ", "SAMURAI   ", "MONK      ", "NINJA     ", kUnknownName},
       13);
  Fill(tables.genderNames, {"MALE  ", "FEMALE"}, 6);
}

std::string_view RaceName(const NameTables& tables, std::uint8_t code) {
  return Lookup(tables.raceNames, code, kUnknownName);
}

std::string_view OccupationName(const NameTables& tables, std::uint8_t code) {
  return Lookup(tables.occupationNames, code, kUnknownName);
}

std::string_view GenderName(const NameTables& tables, std::uint8_t code) {
  return Lookup(tables.genderNames, code, kUnknownGender);
}

}  // namespace keldoran
