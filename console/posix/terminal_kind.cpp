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
};

// Where a family shows: TERM starting with the text, COLORTERM starting
// with it, or COLORTERM being it.
enum class Seen { kTermStarts, kColourTermStarts, kColourTermIs };

struct Family {
  Seen seen;
  const char* text;
  Needs needs;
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
    {Seen::kColourTermIs, "truecolor", {.directColour = true}},
    {Seen::kColourTermIs, "24bit", {.directColour = true}},
};

bool Matches(const Family& family, const TerminalEnvironment& environment) {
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
  }
  return all;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() { return TerminalEnvironment{Variable("TERM"), Variable("COLORTERM")}; }

TerminalKind DescribeTerminal(const TerminalEnvironment& environment, bool utf8) {
  const Needs needs = NeedsOf(environment);
  TerminalKind kind;
  kind.utf8 = utf8;
  kind.colours = set_a_foreground != nullptr && set_a_background != nullptr && max_colors > 0 ? max_colors : 0;
  const bool direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0 ||
                      needs.directColour;
  if (kind.colours > 0 && direct) {
    kind.palette = Palette::kDirect;
  } else if (kind.colours >= 256) {
    kind.palette = Palette::k256;
  } else if (kind.colours >= 16) {
    kind.palette = Palette::k16;
  } else if (kind.colours > 0) {
    kind.palette = Palette::k8;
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
  return kind;
}

}  // namespace keldoran
