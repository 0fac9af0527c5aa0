// What the terminal in use can do and what it needs, decided once at the
// start: from its terminfo entry, and from what the emulator says of itself
// in the environment where the entry cannot say it.
#pragma once

#include <string>

namespace keldoran {

// How PC colours are written: not at all, as ANSI's 8 (the bright half in
// bold) or 16, as the 256-colour palette's fixed colours, or as 24-bit.
enum class Palette { kNone, k8, k16, k256, kDirect };

// The 256-colour palette's cube of 6 x 6 x 6 colours: xterm's levels (0, 95,
// 135, 175, 215, 255), or Eterm's, 255/6 apart (0, 42, 85, 127, 170, 212),
// which hold the PC's own levels 0x55 and 0xAA.
enum class Cube { kXterm, kEterm };

// The variables that name the terminal, read once.
struct TerminalEnvironment {
  std::string term;          // TERM
  std::string colourTerm;    // COLORTERM
  std::string colourFgBg;    // COLORFGBG: the foreground's and background's colour numbers
  bool xtermVersion = false; // XTERM_VERSION is set: xterm itself
  bool mlterm = false;       // MLTERM is set: mlterm
};
TerminalEnvironment ReadTerminalEnvironment();

struct TerminalKind {
  bool utf8 = false;               // characters go out, and come in, as UTF-8
  int colours = 0;                 // colours the terminal has
  Palette palette = Palette::kNone;
  Cube cube = Cube::kXterm;
  // Blink is drawn as a bright background (Eterm's grey behind the text),
  // never blinking: the program leaves it off, as the PC's blink is lost
  // anyway, so that the text shows steady on its own background.
  bool blinkShowsAsBackground = false;
  // Where the terminal has no colours: what marks text in light red, the
  // PC's colour for the selected value (standout, else bold), or null.
  const char* lightRedMark = nullptr;
  bool autoMarginGlitch = false;   // writing the last cell of the screen scrolls it
  bool backColourErase = false;    // a clear leaves the cells in the background colour set
  // The cursor colour: set and reset through the entry's Cs and Cr, or
  // xterm's sequences where the terminal takes them without saying so.
  const char* setCursorColour = nullptr;
  const char* resetCursorColour = nullptr;
  bool takesCursorColour = false;
  bool ignoresCursorReset = false; // the reset does nothing (and no colour is reported)
  // The palette number of the terminal's foreground, which such a terminal
  // draws its cursor in unless told otherwise; -1 where it is not known.
  int foregroundNumber = -1;
  // The terminal tells whether the user's cursor blinks (xterm: DECRQM ?13).
  bool tellsCursorBlink = false;
  bool takesMetaModes = false;     // xterm's meta-sends-escape modes, saved and restored
};

// Only once the terminfo entry of environment.term is set up.
TerminalKind DescribeTerminal(const TerminalEnvironment& environment, bool utf8);

}  // namespace keldoran
