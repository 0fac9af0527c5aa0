// What the terminal in use can do and what it needs, decided once at the
// start: from its terminfo entry, and from what the emulator says of itself
// in the environment where the entry cannot say it.
#pragma once

#include <string>

namespace keldoran {

// How PC colours are written: not at all, as ANSI's 8 (the bright half in
// bold) or 16, as the 256-colour palette's fixed colours, or as 24-bit.
enum class Palette { kNone, k8, k16, k256, kDirect };

// The variables that name the terminal, read once.
struct TerminalEnvironment {
  std::string term;       // TERM
  std::string colourTerm; // COLORTERM
};
TerminalEnvironment ReadTerminalEnvironment();

struct TerminalKind {
  bool utf8 = false;               // characters go out, and come in, as UTF-8
  int colours = 0;                 // colours the terminal has
  Palette palette = Palette::kNone;
  bool autoMarginGlitch = false;   // writing the last cell of the screen scrolls it
  bool backColourErase = false;    // a clear leaves the cells in the background colour set
  // The cursor colour: set and reset through the entry's Cs and Cr, or
  // xterm's sequences where the terminal takes them without saying so.
  const char* setCursorColour = nullptr;
  const char* resetCursorColour = nullptr;
  bool takesCursorColour = false;
  bool ignoresCursorReset = false; // the reset does nothing (and no colour is reported)
  bool takesMetaModes = false;     // xterm's meta-sends-escape modes, saved and restored
};

// Only once the terminfo entry of environment.term is set up.
TerminalKind DescribeTerminal(const TerminalEnvironment& environment, bool utf8);

}  // namespace keldoran
