#pragma once

#include "editor/editor_state.h"

namespace keldoran {

// The editor's key loop; returns when End (or "O") is pressed.
void EditLoop(EditorState& state);

}  // namespace keldoran
