#pragma once

#include <string_view>

#include "editor/editor_state.h"

namespace keldoran {

// Steps the bound value by one step ("+", "-") or ten ("++", "--") when the
// result stays in range; otherwise shows "ERROR!!!". Then keeps hit points,
// stamina and spell points within their maxima, whatever the outcome.
void AdjustField(EditorState& state, int fieldNumber, std::string_view op, const ValueBinding& binding);

}  // namespace keldoran
