// A field's value as a number: read, named and stored as the editor steps
// it, and the rules a record keeps after every change, so that the editor's
// keys and the command line's import change the same bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "fields/field_table.h"
#include "savedata/character_record.h"

namespace keldoran {

// The field's name in the party's text form: "name", "gender", ... "STR" ...,
// "slot1" ... "slot20", then the skills' labels without their trailing
// blanks ("WAND & DAGGER"). Empty outside 1..89.
std::string_view FieldKey(int field);
// The field 1..89 of that name, or 0.
int FieldOfKey(std::string_view key);

// The number the record holds for the field: armour signed, the age as
// stored (not as shown); 0 for the name.
std::int32_t StoredValue(const CharacterRecord& record, int field);

// The lowest value a change may reach: -5 for the armour, else 0.
std::int32_t LowerLimit(int field);

// Stores a value of the field's range in its cell (the low bits of its
// width, a negative armour in two's complement), with nothing else.
void StoreValue(CharacterRecord& record, int field, std::int32_t value);

// What every change of a record brings with it, as after a step in the
// editor: where the armour changed, its five copies follow it; then hit
// points, stamina and each realm's spell points are lowered to their maxima.
void KeepConsistent(CharacterRecord& record, bool armorChanged);

}  // namespace keldoran
