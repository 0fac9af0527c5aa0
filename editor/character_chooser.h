#pragma once

#include "editor/editor_state.h"

namespace keldoran {

// Lets the user move the highlight over the party list with Up and Down and
// confirm with Enter, which makes that member the state's current one; then
// reads the chosen record and repaints the editor.
void ChooseCharacter(EditorState& state);

}  // namespace keldoran
