#pragma once

#include "editor/editor_state.h"

namespace keldoran {

constexpr int kItemNameColumn = 28;
constexpr int kItemNameRow = 22;

// Writes the field's value text at the cursor, as the record holds it now.
void WriteValueText(Console& console, const NameTables& names, const CharacterRecord& record, int field);

// Writes one field's value after its label in the current colour (for an
// equipment slot also the item's name on row 22) and returns its binding.
ValueBinding ShowField(EditorState& state, int fieldNumber);

}  // namespace keldoran
