#pragma once

#include "editor/editor_state.h"

namespace keldoran {

inline constexpr const char* kMakersNotice = "(c) 2026 MOLBEK";
inline constexpr const char* kKeyHelp =
    "(CTRL) ARROW KEYS EDIT   [INS] SAVE   [TAB] CHOOSE CHARACTER   [END] EXIT";

// Paints the whole editor screen for the record buffer; leaves colour 14 and
// the cursor at column 76 of row 25.
void DrawEditorScreen(EditorState& state);

// The colour of a field's label, by its group.
int LabelColour(int field);

}  // namespace keldoran
