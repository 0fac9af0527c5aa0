// The party as the command line's options read it: found by the first
// member's name, each member the editor's Tab could reach with its record as
// read, and the party as plain text (--show).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fields/field_table.h"
#include "savedata/item_names.h"
#include "savedata/progress.h"
#include "savedata/save_file.h"

namespace keldoran {

struct PartyMember {
  int roster = 0;           // 1..7
  std::string name;         // the roster's: the letters and digits of the record's first seven bytes
  std::int64_t offset = 0;  // of the record in the save file
  CharacterRecord record;   // zeros past the end of the file
  RecordSnapshot seen;      // the bytes as read: the guard of a save, and the digest's
};

struct Party {
  std::string name;  // the name it was found by, in the PC's characters
  std::vector<PartyMember> members;
};

// Finds the party by the first member's name and reads its members: the
// first, and those after it up to the first block whose name has no letter
// or digit, as the editor's chooser goes. False when the name is not there.
bool ReadParty(Progress& progress, GameFiles& files, std::string_view name, Party* party);

// A hash of the record's bytes as read, to tell that they changed: 64-bit
// FNV-1a, as 16 lower-case hexadecimal digits.
std::string RecordDigest(const RecordSnapshot& seen);

// UTF-8 text as the PC's characters, each character as the screen shows it
// (printable ASCII as itself, the rest by code page 437); false where the
// text is no UTF-8 or holds a character the PC has not.
bool PcTextFromUtf8(std::string_view utf8, std::string* pc);

// PC text for the locale, as the screen shows it: a zero byte as the blank it
// shows, without the blanks at its end.
std::string ShownText(std::string_view pc, bool utf8);

// The game's tables that the party's text and document name values by.
struct PartyTables {
  FieldTable fieldTable;
  NameTables names;
  ItemNameTable itemNames;
};

// What the screen shows of a field, without the blanks that pad it, in the
// locale's encoding: a number, the name from its table, an item's name for
// an equipment slot (empty for none), the shown age.
std::string FieldText(const CharacterRecord& record, const PartyTables& tables, int field, bool utf8);

// The party as plain text, one line per field within 80 columns, in the
// locale's encoding: per member its roster number, name and record offset,
// then every field's number, label and value text as the screen shows them,
// with an item's name after its number.
std::string PartyText(const Party& party, const PartyTables& tables, bool utf8);

}  // namespace keldoran
