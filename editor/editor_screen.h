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

// The party's first six names at rows 18..23, the current one in the
// highlight colour, the others light blue.
void DrawRoster(Console& console, const Roster& roster, int currentIndex, int highlight);

}  // namespace keldoran
