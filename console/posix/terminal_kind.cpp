#include "console/posix/terminal_kind.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "console/posix/terminfo.h"

namespace keldoran {
namespace {

// What a family of terminals needs beyond what its terminfo entry says.
struct Needs {
  bool cursorColour = false;      // takes xterm's cursor colour, though the entry has no Cs
  bool ignoresCursorReset = false;
  bool metaModes = false;
  bool erasesInBackground = false;  // clears in the background colour set, though the entry has no bce
  bool directColour = false;        // draws 24-bit colour, though the entry cannot say so
  bool colours256 = false;          // draws the 256-colour palette, though the entry says fewer
  bool etermCube = false;           // its 256-colour palette has Eterm's cube
  bool blinkShowsAsBackground = false;
  bool tellsCursorBlink = false;
};

// Where a family shows: TERM starting with the text, COLORTERM starting
// with it, or COLORTERM being it.
enum class Seen { kTermStarts, kColourTermStarts, kColourTermIs };

// A family known only when the emulator also announces itself.
enum class Announced { kAlways, kByXtermVersion, kByMlterm };

struct Family {
  Seen seen;
  const char* text;
  Needs needs;
  Announced announced = Announced::kAlways;
};

// Every terminal the program knows more of than its entry says. A terminal
// gets the needs of each row it matches.
constexpr Family kFamilies[] = {
    {Seen::kTermStarts, "xterm", {.cursorColour = true, .metaModes = true}},
    // rxvt ignores the reset and reports no colour so far: its cursor colour
    // changes only once it has told its own, so that it can be given back.
    {Seen::kTermStarts, "rxvt", {.cursorColour = true, .ignoresCursorReset = true}},
    // rxvt under another terminal type, by what it puts in COLORTERM.
    {Seen::kColourTermStarts, "rxvt", {.ignoresCursorReset = true}},
    {Seen::kTermStarts, "tmux", {.cursorColour = true, .erasesInBackground = true}},
    {Seen::kTermStarts, "screen", {.cursorColour = true}},
    {Seen::kTermStarts, "vte", {.cursorColour = true}},
    {Seen::kTermStarts, "gnome", {.cursorColour = true}},
    {Seen::kTermStarts, "konsole", {.cursorColour = true}},
    {Seen::kTermStarts, "alacritty", {.cursorColour = true}},
    {Seen::kTermStarts, "kitty", {.cursorColour = true}},
    {Seen::kTermStarts, "foot", {.cursorColour = true}},
    {Seen::kTermStarts, "wezterm", {.cursorColour = true}},
    {Seen::kTermStarts, "st-", {.cursorColour = true}},
    {Seen::kTermStarts, "mlterm", {.metaModes = true}},
    // xterm and mlterm on their own entries (xterm, mlterm: 8 colours) draw
    // 256, so that brown is brown; xterm also says whether its user's
    // cursor blinks (its cursorBlink resource), which a request would undo.
    {Seen::kTermStarts, "xterm", {.colours256 = true, .tellsCursorBlink = true}, Announced::kByXtermVersion},
    {Seen::kTermStarts, "xterm", {.colours256 = true}, Announced::kByMlterm},
    {Seen::kTermStarts, "mlterm", {.colours256 = true}, Announced::kByMlterm},
    // Eterm on its own entries (Eterm, Eterm-color: 8 colours) draws its
    // bright half, in bold, in colours of its own (dark grey #333333 barely
    // shows on black, brown is yellow, light blue is pure blue), but its
    // 256-colour palette holds the PC's colours, on a cube of its own. It
    // draws blink as a bright background, without blinking.
    {Seen::kTermStarts, "Eterm", {.colours256 = true, .etermCube = true, .blinkShowsAsBackground = true}},
    {Seen::kColourTermIs, "truecolor", {.directColour = true}},
    {Seen::kColourTermIs, "24bit", {.directColour = true}},
};

bool Matches(const Family& family, const TerminalEnvironment& environment) {
  if (family.announced == Announced::kByXtermVersion && !environment.xtermVersion) return false;
  if (family.announced == Announced::kByMlterm && !environment.mlterm) return false;
  const std::string& said = family.seen == Seen::kTermStarts ? environment.term : environment.colourTerm;
  return family.seen == Seen::kColourTermIs ? said == family.text : said.rfind(family.text, 0) == 0;
}

Needs NeedsOf(const TerminalEnvironment& environment) {
  Needs all;
  for (const Family& family : kFamilies) {
    if (!Matches(family, environment)) continue;
    all.cursorColour |= family.needs.cursorColour;
    all.ignoresCursorReset |= family.needs.ignoresCursorReset;
    all.metaModes |= family.needs.metaModes;
    all.erasesInBackground |= family.needs.erasesInBackground;
    all.directColour |= family.needs.directColour;
    all.colours256 |= family.needs.colours256;
    all.etermCube |= family.needs.etermCube;
    all.blinkShowsAsBackground |= family.needs.blinkShowsAsBackground;
    all.tellsCursorBlink |= family.needs.tellsCursorBlink;
  }
  return all;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// COLORFGBG's first number ("0;default;15", "15;0"): the foreground's.
int ForegroundNumber(const std::string& colourFgBg) {
  std::size_t end = colourFgBg.find(';');
  if (end == 0 || end == std::string::npos || end > 2) return -1;
  int number = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (colourFgBg[i] < '0' || colourFgBg[i] > '9') return -1;
    number = number * 10 + (colourFgBg[i] - '0');
  }
  return number <= 15 ? number : -1;
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
  return TerminalEnvironment{Variable("TERM"), Variable("COLORTERM"), Variable("COLORFGBG"),
                             std::getenv("XTERM_VERSION") != nullptr, std::getenv("MLTERM") != nullptr};
}

TerminalKind DescribeTerminal(const TerminalEnvironment& environment, bool utf8) {
  const Needs needs = NeedsOf(environment);
  TerminalKind kind;
  kind.utf8 = utf8;
  kind.colours = set_a_foreground != nullptr && set_a_background != nullptr && max_colors > 0 ? max_colors : 0;
  const bool direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0 ||
                      needs.directColour;
  if (kind.colours > 0 && direct) {
    kind.palette = Palette::kDirect;
  } else if (kind.colours >= 256 || (kind.colours > 0 && needs.colours256)) {
    kind.palette = Palette::k256;
  } else if (kind.colours >= 16) {
    kind.palette = Palette::k16;
  } else if (kind.colours > 0) {
    kind.palette = Palette::k8;
  }
  if (needs.etermCube) kind.cube = Cube::kEterm;
  kind.blinkShowsAsBackground = needs.blinkShowsAsBackground;
  // Without colours the selected value would show only by the cursor. Not
  // on a terminal where a mode takes a cell of its own (magic cookies).
  if (kind.colours == 0 && magic_cookie_glitch < 1) {
    kind.lightRedMark = enter_standout_mode != nullptr ? enter_standout_mode : enter_bold_mode;
  }
  kind.autoMarginGlitch = auto_right_margin && !eat_newline_glitch;
  kind.backColourErase = back_color_erase || needs.erasesInBackground;
  const char* setCursor = TerminfoString("Cs");
  const char* resetCursor = TerminfoString("Cr");
  if (setCursor != nullptr && resetCursor != nullptr) {
    kind.setCursorColour = setCursor;
    kind.resetCursorColour = resetCursor;
  }
  kind.takesCursorColour = needs.cursorColour;
  kind.ignoresCursorReset = needs.ignoresCursorReset;
  kind.takesMetaModes = needs.metaModes;
  if (needs.ignoresCursorReset) kind.foregroundNumber = ForegroundNumber(environment.colourFgBg);
  kind.tellsCursorBlink = needs.tellsCursorBlink;
  return kind;
}

}  // namespace keldoran
