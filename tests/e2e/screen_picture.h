// A picture of what the test terminal shows: an SVG of its 80x25 cells in
// the PC's text colours, for the README.
#pragma once

#include <string>

#include "tests/e2e/pty_terminal.h"

namespace keldoran::testing {

// Every cell's background and glyph, 9 by 16 pixels each as on a VGA text
// screen; blinking text shows steady and the cursor is left out.
std::string ScreenPicture(const PtyTerminal& t, int rows = 25, int columns = 80);

}  // namespace keldoran::testing
