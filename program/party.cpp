#include "program/party.h"

#include <cstdio>

#include "console/cp437.h"
#include "console/printable.h"
#include "fields/field_values.h"

namespace keldoran {

bool ReadParty(Progress& progress, GameFiles& files, std::string_view name, Party* party) {
  const SearchResult found = FindCharacter(progress, files, name);
  if (!found.nameFound) return false;
  Roster roster;
  for (RosterEntry& entry : roster) entry.recordOffset = -1;  // none read there
  int current = 1;
  LoadRoster(files, found.nameOffset, roster, current);
  party->name = std::string(name);
  party->members.clear();
  for (int k = 1; k <= kRosterSize; ++k) {
    const RosterEntry& entry = roster[static_cast<std::size_t>(k - 1)];
    if (entry.recordOffset < 0 || (k > 1 && entry.name.empty())) break;
    PartyMember member;
    member.roster = k;
    member.name = entry.name;
    member.offset = entry.recordOffset;
    ReadCharacter(files, member.offset, member.record, &member.seen);
    party->members.push_back(member);
  }
  return true;
}

std::string RecordDigest(const RecordSnapshot& seen) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < seen.count; ++i) {
    hash ^= seen.bytes[i];
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool PcTextFromUtf8(std::string_view utf8, std::string* pc) {
  pc->clear();
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                              : 0;
    if (length == 0 || at + length > utf8.size()) return false;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length]) return false;  // an overlong form
    const int pcCode = Cp437FromUnicode(code);
    if (pcCode < 0) return false;
    pc->push_back(static_cast<char>(pcCode));
    at += length;
  }
  return true;
}

std::string ShownText(std::string_view pc, bool utf8) {
  std::string text(pc);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return PcTextForLocale(text, utf8);
}

std::string FieldText(const CharacterRecord& record, const PartyTables& tables, int field, bool utf8) {
  if (field >= kFirstEquipmentField && field <= kLastEquipmentField) {
    return ShownText(ItemText(tables.itemNames, static_cast<std::uint16_t>(StoredValue(record, field))), utf8);
  }
  std::string text = ShownText(ValueText(tables.names, record, field), utf8);
  const ValueKind kind = FieldKind(field);
  const bool number = kind != ValueKind::Name && kind != ValueKind::Gender && kind != ValueKind::Race &&
                      kind != ValueKind::Occupation;
  if (number) text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string PartyText(const Party& party, const PartyTables& tables, bool utf8) {
  std::string out;
  for (const PartyMember& member : party.members) {
    if (!out.empty()) out += "\n";
    out += "Member " + std::to_string(member.roster) + ": " + member.name + ", record at offset " +
           std::to_string(member.offset) + "\n";
    for (int field = 1; field <= kFieldCount; ++field) {
      const FieldDescriptor& row = tables.fieldTable[static_cast<std::size_t>(field)];
      char number[8];
      std::snprintf(number, sizeof number, "%4d  ", field);
      std::string label = row.label;
      label.resize(kMaxLabelLength, ' ');
      std::string line = number + label + " " + ShownText(ValueText(tables.names, member.record, field), utf8);
      if (field >= kFirstEquipmentField && field <= kLastEquipmentField) {
        line += "  " + FieldText(member.record, tables, field, utf8);
      }
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace keldoran
