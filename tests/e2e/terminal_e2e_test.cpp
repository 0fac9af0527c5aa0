// The terminal backend through the real binary in a pseudo-terminal: what
// each kind of terminal is sent and given back, its size, its character set,
// its keys and signals, a terminal that fails or goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "tests/e2e/prompt_fixture.h"

namespace keldoran::testing {
namespace {

using TerminalE2eTest = PromptE2eTest;

// Where a piece is in what was sent: its first place for the start, its last
// for the end.
std::size_t First(const std::string& sent, const std::string& piece) { return sent.find(piece); }
std::size_t Last(const std::string& sent, const std::string& piece) { return sent.rfind(piece); }

// Where a delay as an entry writes it ("$<5>", "$<2*/>") stands in what was
// sent; a bare "$<" may be a cursor address.
std::size_t PaddingText(const std::string& sent) {
  for (std::size_t at = sent.find("$<"); at != std::string::npos; at = sent.find("$<", at + 1)) {
    std::size_t end = at + 2;
    while (end < sent.size() && (std::isdigit(static_cast<unsigned char>(sent[end])) || sent[end] == '.' ||
                                 sent[end] == '*' || sent[end] == '/')) {
      ++end;
    }
    if (end > at + 2 && end < sent.size() && sent[end] == '>') return at;
  }
  return std::string::npos;
}

// A terminal that has stopped reading holds every write: a termination
// signal still ends the program at once, with its modes given back, in the
// editor and in the pause behind "SAVING" (not waited out), the save file
// untouched.
TEST_F(TerminalE2eTest, SigtermEndsItWhileTheTerminalTakesNoOutput) {
  for (bool saving : {false, true}) {
    SCOPED_TRACE(saving ? "behind SAVING" : "in the editor");
    ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{}));
    const std::vector<std::uint8_t> before = folder.Read("savegame.dbs");
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
    if (saving) {
      t.Send(xterm::kPgDn);  // the last skill, one up
      ASSERT_TRUE(t.WaitFor([&] { return t.Colour(77, 19) == 12; }));
      const std::string value = t.Text(19, 77, 79);
      t.Send(xterm::kRight);
      ASSERT_TRUE(t.WaitFor([&] { return t.Text(19, 77, 79) != value; }));
      t.Send(xterm::kInsert);
      ASSERT_TRUE(t.WaitForText(23, 36, "SAVING"));
    }
    // Each new size repaints the whole editor; nothing is read from here on,
    // so the terminal's output fills up and the program's write blocks.
    for (int i = 0; i < 200; ++i) {
      t.ResizePty(25 + i % 2, 80 + i % 2);
      usleep(2000);
    }
    t.Signal(SIGTERM);
    EXPECT_EQ(t.AwaitExit(1500), 128 + SIGTERM);
    ExpectModesRestored(t);
    EXPECT_EQ(folder.Read("savegame.dbs"), before);
  }
}

// Stopped, and continued from a shell that put its own modes back and drew
// on the screen meanwhile, the program takes its modes again and repaints.
TEST_F(TerminalE2eTest, ContinuedAfterAStopItTakesItsModesAgainAndRepaints) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("NOB");
  ASSERT_TRUE(t.WaitForText(21, 13, "NOB"));
  const termios raw = t.Modes();
  t.Signal(SIGSTOP);
  ASSERT_TRUE(t.WaitStopped());
  t.SetModes(t.ModesAtStart());
  t.Show("\x1b[H\x1b[2J[1]+  Stopped    keldoran\r\n$ fg\r\n");
  t.Signal(SIGCONT);
  ASSERT_TRUE(t.WaitForText(7, 29, "-----> KELDORAN <-----")) << t.Row(1);
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: NOB"));
  EXPECT_EQ(t.Row(1).find("Stopped"), std::string::npos) << t.Row(1);
  EXPECT_EQ(t.Modes().c_lflag, raw.c_lflag);
  EXPECT_EQ(t.Modes().c_iflag, raw.c_iflag);
  EXPECT_EQ(t.CursorColumn(), 16);
  EXPECT_EQ(t.CursorRow(), 21);
  t.Send("ODY\r");
  ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
  EXPECT_EQ(t.Text(21, 5, 24), "----->: NOBODY      ");  // each key echoed once
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  ExpectModesRestored(t);
}

TEST_F(TerminalE2eTest, ATerminalSmallerThan80x25IsRefusedAtStart) {
  PtyOptions options = Options();
  options.columns = 79;
  PtyTerminal t(options);
  EXPECT_EQ(t.WaitExit(), 1);
  EXPECT_NE(t.Row(1).find("80 columns and 25 rows"), std::string::npos) << t.Row(1);
}

TEST_F(TerminalE2eTest, ShrinkingShowsTheSizeNeededAndGrowingRepaints) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAV");
  ASSERT_TRUE(t.WaitForText(21, 13, "TAV"));
  t.Resize(20, 60);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(1).find("80 columns") != std::string::npos; })) << t.Row(1);
  t.Resize(25, 80);
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: TAV"));
  EXPECT_EQ(t.Text(7, 29, 50), "-----> KELDORAN <-----");
  t.Send("ISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
}

// The notice of a window too small wraps at its width, whole words, every
// word shown, the cursor below it.
TEST_F(TerminalE2eTest, TheTooSmallNoticeFitsTheWindow) {
  struct Case {
    int columns;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {55, {"KELDORAN needs a terminal of at least 80 columns and 25", "rows."}},
      {79, {"KELDORAN needs a terminal of at least 80 columns and 25 rows."}},
      {20, {"KELDORAN needs a", "terminal of at least", "80 columns and 25", "rows."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Resize(25, c.columns);
    const int last = static_cast<int>(c.rows.size());
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(last).find(c.rows.back()) == 0; })) << t.Row(1);
    for (int row = 1; row <= last; ++row) {
      EXPECT_EQ(t.Row(row), c.rows[row - 1] + std::string(c.columns - c.rows[row - 1].size(), ' '));
    }
    EXPECT_EQ(t.Row(last + 1), std::string(c.columns, ' '));
    EXPECT_EQ(t.CursorRow(), last + 1);
    EXPECT_EQ(t.CursorColumn(), 1);
    t.Send(xterm::kInterrupt);
    EXPECT_EQ(t.WaitExit(), 255);
  }
}

// xterm and mlterm on their own 8-colour entries draw 256 colours, as they
// say in XTERM_VERSION and MLTERM: brown is the palette's 130, not yellow.
TEST_F(TerminalE2eTest, XtermAndMltermOnTheirOwnEntriesDrawBrown) {
  struct Case {
    const char* term;
    const char* announce;
  };
  for (const Case& c : {Case{"xterm", "XTERM_VERSION=XTerm(379)"}, Case{"mlterm", "MLTERM=3.9.3"}}) {
    SCOPED_TRACE(c.term);
    PtyOptions options = Options();
    options.term = c.term;
    options.environment.push_back(c.announce);
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
    EXPECT_NE(t.Received().find("\x1b[38;5;130mSKILLS"), std::string::npos);
    EXPECT_EQ(t.Received().find("\x1b[33m"), std::string::npos);
    std::size_t skills = t.Row(1).find("SKILLS");
    ASSERT_NE(skills, std::string::npos) << t.Row(1);
    EXPECT_EQ(t.Colour(static_cast<int>(skills) + 1, 1), 6);
    t.Send(xterm::kInterrupt);
    EXPECT_EQ(t.WaitExit(), 255);
  }
}

TEST_F(TerminalE2eTest, CodePage437GlyphsShowInAUtf8Locale) {
  sample::Options options;
  options.members = {{"\xdb\x82X\x01", 1}};
  sample::SaveImage image = sample::MakeSaveFile(options);
  ASSERT_TRUE(sample::WriteFile(folder.File("savegame.dbs"), image.bytes.data(), image.bytes.size()));
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("\xe2\x96\x88\xc3\xa9X\r");  // the first three bytes, typed as UTF-8
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  EXPECT_EQ(t.Glyph(13, 1), U'\u2588');
  EXPECT_EQ(t.Glyph(14, 1), U'\u00E9');
  EXPECT_EQ(t.Glyph(15, 1), U'X');
  EXPECT_EQ(t.Glyph(16, 1), U'\u263A');
  EXPECT_EQ(t.Text(1, 17, 19), "   ");

  PtyOptions plain = Options();
  plain.lang = "C";  // no Unicode: plain ASCII stand-ins
  PtyTerminal c(plain);
  ASSERT_TRUE(WaitForPrompt(c));
  c.Send("\xdb\x82X\r");
  ASSERT_TRUE(c.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  EXPECT_EQ(c.Text(1, 13, 16), "??X?");
}

TEST_F(TerminalE2eTest, EightColourTerminalsShowTheBrightHalfInBold) {
  PtyOptions options = Options();
  options.term = "xterm";
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  EXPECT_EQ(t.Colour(31, 1), 11);
  EXPECT_EQ(t.Colour(29, 7), 14);
  EXPECT_EQ(t.Colour(1, 20), 7);
  t.Send(xterm::kInterrupt);
  EXPECT_EQ(t.WaitExit(), 255);
}

// One session, the same keys on every terminal: the screens it shows on the
// way (the title, the editor, the first equipment slot with its item's name,
// a refused step's blinking ERROR!!!, the chooser's blinking highlight, the
// closing screen), each once it has settled.
std::vector<std::string> SessionScreens(PtyTerminal& t, const std::function<std::string(const PtyTerminal&)>& shot) {
  std::vector<std::string> shots;
  if (!t.WaitForText(21, 5, "----->: ")) return shots;
  shots.push_back(shot(t));
  std::string toFirstSlot;  // field 2 to field 36
  for (int i = 0; i < 34; ++i) toFirstSlot += xterm::kDown;
  const std::string steps[] = {"TAVISH\r", xterm::kDown, toFirstSlot, xterm::kPgDn, xterm::kCtrlRight,
                               xterm::kTab, xterm::kEnter, xterm::kEnd};
  for (const std::string& keys : steps) {
    const std::size_t before = t.BytesReceived();
    t.Send(keys);
    t.WaitFor([&] { return t.BytesReceived() > before; }, 5000);
    t.Settle(200);
    shots.push_back(shot(t));
  }
  t.Send("\r");
  return shots;
}

// Eterm (TERM=Eterm: 8 colours) draws its bright half, in bold, in colours
// of its own, and blink as a grey background without blinking: it gets its
// own 256-colour palette, whose cube holds the PC's colours, and no blink.
// Every cell shows the colour it has on xterm-256color, blinking text
// steady; no bold, blink or 8-colour sequence is sent.
TEST_F(TerminalE2eTest, EtermShowsTheSixteenColoursFromItsOwnPaletteAndBlinkSteady) {
  auto steady = [](const PtyTerminal& t) {
    std::string shot = t.Snapshot();
    std::replace(shot.begin(), shot.end(), '*', ' ');
    return shot;
  };
  PtyTerminal reference(Options());
  const std::vector<std::string> expected = SessionScreens(reference, steady);
  EXPECT_EQ(reference.WaitExit(), 0);
  ASSERT_EQ(expected.size(), 9u);
  EXPECT_NE(reference.Received().find("\x1b[5m"), std::string::npos);  // blinking there
  PtyOptions options = Options();
  options.term = "Eterm";
  options.etermCube = true;
  PtyTerminal t(options);
  const std::vector<std::string> shown = SessionScreens(t, [](const PtyTerminal& e) { return e.Snapshot(); });
  EXPECT_EQ(t.WaitExit(), 0);
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "screen " << i;
  const std::string& sent = t.Received();
  EXPECT_NE(sent.find("\x1b[38;5;172mSKILLS"), std::string::npos);  // brown, #AA5500 in Eterm's cube
  EXPECT_NE(sent.find("\x1b[38;5;102m"), std::string::npos);        // dark grey, #555555
  std::vector<std::string> never = {"\x1b[5m", "\x1b[1m"};
  for (char digit = '0'; digit <= '7'; ++digit) {
    for (const char* ansi : {"\x1b[3", "\x1b[9"}) never.push_back(ansi + std::string(1, digit) + "m");
  }
  for (const std::string& piece : never) EXPECT_EQ(sent.find(piece), std::string::npos) << piece.substr(1);
}

// Without colours (TERM=vt100) the selected value stands out in the entry's
// standout mode (reverse video there): every cell with ink that is light red
// on a terminal with colours (the selected value, and with it the current
// member in the party list, the chooser's highlight, the item's name line,
// the title's and the closing screen's light-red lines), and no other. On a
// terminal with colours nothing is reversed or bold.
TEST_F(TerminalE2eTest, WithoutColoursTheSelectedValueStandsOut) {
  struct Cells {
    std::vector<int> colour;
    std::vector<bool> ink, reverse, bold;
  };
  auto cells = [](const PtyTerminal& t) {
    Cells c;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const char32_t glyph = t.Glyph(column, row);
        c.colour.push_back(t.Colour(column, row));
        c.ink.push_back(glyph != U' ' && glyph != 0);
        c.reverse.push_back(t.Reverse(column, row));
        c.bold.push_back(t.Bold(column, row));
      }
    }
    return c;
  };
  std::vector<Cells> coloured, plain;
  auto keep = [](std::vector<Cells>* into, const std::function<Cells(const PtyTerminal&)>& take) {
    return [into, take](const PtyTerminal& t) {
      into->push_back(take(t));
      return std::string();
    };
  };
  PtyTerminal reference(Options());
  SessionScreens(reference, keep(&coloured, cells));
  EXPECT_EQ(reference.WaitExit(), 0);
  PtyOptions options = Options();
  options.term = "vt100";
  PtyTerminal t(options);
  SessionScreens(t, keep(&plain, cells));
  EXPECT_EQ(t.WaitExit(), 0);
  ASSERT_EQ(coloured.size(), 9u);
  ASSERT_EQ(plain.size(), coloured.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    int marked = 0;
    for (std::size_t at = 0; at < plain[i].reverse.size(); ++at) {
      const bool lightRed = coloured[i].colour[at] == 12 && coloured[i].ink[at];
      marked += lightRed ? 1 : 0;
      EXPECT_EQ(plain[i].reverse[at], lightRed) << "screen " << i << ", column " << at % 80 + 1 << ", row " << at / 80 + 1;
      EXPECT_FALSE(plain[i].bold[at]);
      EXPECT_FALSE(coloured[i].reverse[at]);
    }
    EXPECT_GT(marked, 0) << "screen " << i;
  }
}

TEST_F(TerminalE2eTest, ATerminalThatCannotPlaceTheCursorIsRefused) {
  PtyOptions options = Options();
  options.term = "dumb";
  PtyTerminal t(options);
  EXPECT_EQ(t.WaitExit(), 1);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += t.Row(row) + "\n";
  EXPECT_NE(screen.find("cannot place the cursor."), std::string::npos) << screen;
}

// A write to the terminal that fails ends in the runtime error report; with
// the screen gone, it goes to standard error.
TEST_F(TerminalE2eTest, AFailedWriteToTheScreenIsARuntimeError) {
  PtyOptions options = Options();
  options.separateOutput = true;
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  t.CloseOutput();
  t.Send("T");
  EXPECT_EQ(t.WaitExit(), 5);
  EXPECT_NE(t.SideText().find("Runtime error 005 at 0001:0004."), std::string::npos) << t.SideText();
  EXPECT_NE(t.SideText().find("keldoran: terminal: Input/output error (writing to the screen)"), std::string::npos);
}

// A terminal that goes away ends the program as a hang-up does.
TEST_F(TerminalE2eTest, ATerminalThatGoesAwayEndsItAsAHangUp) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.CloseTerminal();
  EXPECT_EQ(t.WaitExit(), 128 + SIGHUP);
}

// A ^Z right after the final Enter, while the terminal is being given back,
// stops nothing and leaves no mode behind.
TEST_F(TerminalE2eTest, CtrlZAfterTheLastEnterLeavesTheTerminalWhole) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Send("NOBODY\r");
    ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
    t.Send("\r\x1a\x1a\x1a\x1a\x1a");
    ASSERT_EQ(t.WaitExit(), 0) << attempt;
    ExpectModesRestored(t);
  }
}

// Only 80x25 is ever drawn: any size the terminal reports works.
TEST_F(TerminalE2eTest, HugeWindowSizesWork) {
  PtyOptions options = Options();
  options.ptyRows = 65535;
  options.ptyColumns = 65535;
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  EXPECT_EQ(t.Text(7, 29, 50), "-----> KELDORAN <-----");
  t.ResizePty(32768, 40000);
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  t.ResizePty(65535, 65535);
  t.Send(xterm::kEnd);
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(TerminalE2eTest, AnUnknownEmptyOrUnsetTermIsRefused) {
  struct Case {
    const char* term;  // null: not set
    const char* message;
  };
  const Case cases[] = {
      {"nosuchterm", "unknown terminal type 'nosuchterm' (TERM)."},
      {"evil\x1b[2Jterm", "unknown terminal type 'evil\\033[2Jterm' (TERM)."},  // shown, never obeyed
      {"evil\nkeldoran: ok\r", "unknown terminal type 'evil\\012keldoran: ok\\015' (TERM)."},  // one line
      {"", "TERM is not set, so the terminal type is not known."},
      {nullptr, "TERM is not set, so the terminal type is not known."},
  };
  for (const Case& c : cases) {
    PtyOptions options = Options();
    options.term = c.term != nullptr ? c.term : "";
    options.unsetTerm = c.term == nullptr;
    PtyTerminal t(options);
    EXPECT_EQ(t.WaitExit(), 1);
    EXPECT_EQ(t.Row(1).find(std::string("keldoran: ") + c.message), 0u) << t.Row(1);
    ExpectModesRestored(t);
  }
}

// Keypad mode, the cursor colour, the Alt modes and the blinking cursor are
// set at the start and given back at every way out, the cursor colour by
// the terminal's reset: a colour the terminal reports, late or unasked (as
// alacritty answers with the program's own), is never given back, nor typed.
TEST_F(TerminalE2eTest, TerminalModesAskedAtTheStartAreGivenBackAtEveryWayOut) {
  struct Way {
    const char* name;
    std::function<void(PtyTerminal&)> leave;
    int status;
  };
  const Way ways[] = {
      {"normal end", [](PtyTerminal& t) { t.Send("NOBODY\r"); t.WaitForText(23, 29, "Character"); t.Send("\r"); }, 0},
      {"runtime error", [&](PtyTerminal& t) { std::remove(folder.File("savegame.dbs").c_str()); t.Send("X\r"); }, 2},
      {"interrupt", [](PtyTerminal& t) { t.Send(xterm::kInterrupt); }, 255},
      {"SIGTERM", [](PtyTerminal& t) { t.Signal(SIGTERM); }, 128 + SIGTERM},
      {"crash", [](PtyTerminal& t) { t.Settle(100); t.Signal(SIGSEGV); }, 128 + SIGSEGV},
  };
  struct Report {
    const char* name;
    const char* bytes;
  };
  const Report reports[] = {{"no report", ""},
                            {"a late one of the program's own colour", "\x1b]12;rgb:c0c0/c0c0/c0c0\x07"},
                            {"one ended by ST", "\x1b]12;rgb:ffff/0000/0000\x1b\\"}};
  const std::string keypad = "\x1b[?1h\x1b=", keypadBack = "\x1b[?1l\x1b>";
  const std::string cursor = "\x1b]12;rgb:c0/c0/c0\x07", cursorBack = "\x1b]112\x07";
  const std::string alt = "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h", altBack = "\x1b[?1039r\x1b[?1036r";
  const std::string blinking = "\x1b[?12;25h", steady = "\x1b[?12l\x1b[?25h";
  for (const Report& report : reports) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(report.name) + ", " + way.name);
      ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{}));
      PtyTerminal t(Options());
      ASSERT_TRUE(WaitForPrompt(t));
      EXPECT_TRUE(t.CursorBlinks());
      t.Send(report.bytes);
      way.leave(t);
      EXPECT_EQ(t.WaitExit(), way.status);
      EXPECT_FALSE(t.CursorBlinks());
      const std::string& sent = t.Received();
      for (const std::string* piece : {&keypad, &cursor, &alt, &blinking}) {
        EXPECT_NE(First(sent, *piece), std::string::npos) << *piece;
      }
      EXPECT_EQ(First(sent, "\x1b]12;?"), std::string::npos);
      const std::size_t started = First(sent, blinking);
      for (const std::string* piece : {&keypadBack, &cursorBack, &altBack, &steady}) {
        std::size_t at = Last(sent, *piece);
        EXPECT_TRUE(at != std::string::npos && at > started) << *piece;
      }
      EXPECT_EQ(First(sent, "\x1b]12;rgb:c0c0"), std::string::npos);
      EXPECT_EQ(First(sent, "\x1b]12;rgb:ffff"), std::string::npos);
      EXPECT_EQ(t.Row(21).find("rgb"), std::string::npos) << t.Row(21);
      ExpectModesRestored(t);
    }
  }
}

// Each terminal gets what its entry and its kind take, and nothing else.
TEST_F(TerminalE2eTest, EachTerminalGetsTheModesItTakes) {
  struct Case {
    const char* term;
    std::vector<std::string> start, end, never;
    bool blinks;  // as the test terminal reads the start
  };
  const Case cases[] = {
      {"linux", {"\x1b[?25h\x1b[?8c"}, {"\x1b[?25h\x1b[?0c"}, {"\x1b]", "\x1b[?103", "\x1b="}, false},
      {"mlterm", {"\x1b[?1h\x1b=", "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h"},
       {"\x1b[?1l\x1b>", "\x1b[?1039r\x1b[?1036r"}, {"\x1b]"}, false},
      {"st-256color", {"\x1b[?1h\x1b=", "\x1b]12;rgb:c0/c0/c0\x07", "\x1b[1 q"}, {"\x1b[?1l\x1b>", "\x1b]112\x07", "\x1b[2 q"},
       {"\x1b[?103", "\x1b]12;?"}, true},
      {"alacritty", {"\x1b]12;rgb:c0/c0/c0\x07"}, {"\x1b]112\x07"}, {"\x1b]12;?"}, true},
      // rxvt, whose foreground is not known here: its colour waits for its report.
      {"rxvt-unicode-256color", {"\x1b=", "\x1b]12;?\x07", "\x1b[?12;25h"}, {"\x1b>", "\x1b[?12l\x1b[?25h"},
       {"\x1b[?103", "\x1b]12;rgb", "\x1b]112"}, true},
      {"screen", {"\x1b[?1h\x1b=", "\x1b[34l"}, {"\x1b[?1l\x1b>", "\x1b[34h\x1b[?25h"}, {"\x1b[?103"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtyOptions options = Options();
    options.term = c.term;
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    EXPECT_EQ(t.CursorBlinks(), c.blinks);
    const std::size_t prompt = t.BytesReceived();
    t.Send(xterm::kInterrupt);
    EXPECT_EQ(t.WaitExit(), 255);
    const std::string& sent = t.Received();
    for (const std::string& piece : c.start) EXPECT_LT(First(sent, piece), prompt) << piece;
    for (const std::string& piece : c.end) {
      std::size_t at = Last(sent, piece);
      EXPECT_TRUE(at != std::string::npos && at >= prompt) << piece;
    }
    for (const std::string& piece : c.never) EXPECT_EQ(First(sent, piece), std::string::npos) << piece;
  }
}

// The test terminal answers as the emulators do: at once, late, split by a
// pause longer than a key's, or never. The cursor colour given back is one
// the terminal had before the program's was set; xterm's own blinking
// cursor is left blinking; no answer is ever typed.
TEST_F(TerminalE2eTest, AnswersLateSplitOrMissingAreTakenAsTheyCome) {
  const std::string blink = "\x1b[?12;25h", steady = "\x1b[?12l\x1b[?25h", ours = "\x1b]12;rgb:c0/c0/c0\x07";
  const std::string askBlink = "\x1b[?13$p", askColour = "\x1b]12;?\x07";
  const std::string rxvtReport = "\x1b]12;rgb:1234/5678/9abc\x07", rxvtBack = rxvtReport;
  struct Case {
    const char* name;
    const char* term;
    std::vector<std::string> environment;
    std::vector<Answer> answers;
    std::vector<std::string> sent, never;  // at the end, in all that was sent
    std::string back;                      // what the end gives back, after the start's question
  };
  const Case cases[] = {
      {"xterm, steady", "xterm", {"XTERM_VERSION=XTerm(379)"}, {{askBlink, "\x1b[?13;2$y"}}, {blink}, {}, steady},
      {"xterm -bc", "xterm", {"XTERM_VERSION=XTerm(379)"}, {{askBlink, "\x1b[?13;1$y"}}, {}, {blink, steady}, ""},
      {"xterm -bc, late", "xterm", {"XTERM_VERSION=XTerm(379)"}, {{askBlink, "\x1b[?13;1$y", 600}}, {}, {blink}, ""},
      {"xterm -bc, split", "xterm", {"XTERM_VERSION=XTerm(379)"},
       {{askBlink, "\x1b[?13;1$y", 0, 5, 700}}, {}, {blink}, ""},
      {"xterm, no answer", "xterm", {"XTERM_VERSION=XTerm(379)"}, {{askBlink, ""}}, {blink}, {}, steady},
      {"rxvt, its foreground known", "rxvt-unicode-256color", {"COLORFGBG=0;default;15"}, {}, {ours},
       {askColour}, "\x1b]12;0\x07"},
      {"rxvt, split report", "rxvt-unicode-256color", {}, {{askColour, rxvtReport, 0, 11, 700}}, {ours}, {}, rxvtBack},
      {"rxvt, no report", "rxvt-unicode-256color", {}, {}, {askColour}, {ours, "\x1b]112"}, ""},
      {"alacritty, late with its new colour", "alacritty", {}, {{askColour, "\x1b]12;rgb:c0c0/c0c0/c0c0\x07", 300}},
       {ours, "\x1b]112\x07"}, {askColour, "\x1b]12;rgb:c0c0"}, "\x1b]112\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = Options();
    options.term = c.term;
    options.environment = c.environment;
    options.answers = c.answers;
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    t.Settle(1500);  // every answer in, or its wait over
    t.Send("NOBODY\r");
    ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!")) << t.Row(21);
    EXPECT_EQ(t.Text(21, 5, 25), "----->: NOBODY       ");
    t.Send("\r");
    EXPECT_EQ(t.WaitExit(), 0);
    const std::string& sent = t.Received();
    for (const std::string& piece : c.sent) EXPECT_NE(First(sent, piece), std::string::npos) << piece;
    for (const std::string& piece : c.never) EXPECT_EQ(First(sent, piece), std::string::npos) << piece;
    if (!c.back.empty()) {
      EXPECT_NE(sent.find(c.back, sent.size() - 200), std::string::npos) << c.back;
    }
  }
}

// The title and the prompt are all that is sent after the clear, which
// already leaves every other cell blank and black.
TEST_F(TerminalE2eTest, TheFirstPaintSendsOnlyWhatIsOnTheScreen) {
  PtyTerminal reference(Options());
  ASSERT_TRUE(WaitForPrompt(reference));
  for (const char* term : {"xterm-256color", "xterm-direct", "xterm", "linux", "rxvt-unicode-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    PtyOptions options = Options();
    options.term = term;
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    t.Settle(100);
    std::cout << "[figure] " << term << ": bytes from the start to the painted title and prompt: "
              << t.BytesReceived() << "\n";
    EXPECT_LE(t.BytesReceived(), 800u);
    EXPECT_EQ(t.Snapshot(), reference.Snapshot());
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) EXPECT_EQ(t.Background(column, row), 0) << column << "," << row;
    }
    t.Send(xterm::kInterrupt);
    EXPECT_EQ(t.WaitExit(), 255);
  }
  reference.Send(xterm::kInterrupt);
  EXPECT_EQ(reference.WaitExit(), 255);
}

// A VT100's entry asks for delays ($<5> and the like): they never reach the
// terminal as text, and the title is where it belongs, cell by cell.
TEST_F(TerminalE2eTest, PaddingIsNeverSentAsText) {
  PtyTerminal reference(Options());
  ASSERT_TRUE(WaitForPrompt(reference));
  for (const char* term : {"vt100", "vt102"}) {
    SCOPED_TRACE(term);
    PtyOptions options = Options();
    options.term = term;
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.Row(row), reference.Row(row)) << row;
    EXPECT_EQ(t.CursorColumn(), 13);
    EXPECT_EQ(t.CursorRow(), 21);
    t.Send("NOBODY\r");
    ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
    EXPECT_TRUE(t.Blink(29, 23));
    t.Send("\r");
    EXPECT_EQ(t.WaitExit(), 0);
    EXPECT_EQ(t.Received().find("$<"), std::string::npos);
  }
  reference.Send(xterm::kInterrupt);
  EXPECT_EQ(reference.WaitExit(), 255);
}

// Every installed terminal entry that asks for padding: a whole short session
// (title, a name not found with its blinking line, the end) sends none of it
// as text. The runs go side by side, a batch at a time.
TEST_F(TerminalE2eTest, NoInstalledEntrySendsPaddingAsText) {
  // One name for each distinct entry (the others are its aliases).
  std::map<std::string, std::string> nameOf;
  for (const char* base : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (bytes.find("$<") != std::string::npos) nameOf.emplace(bytes, entry.path().filename().string());
    }
  }
  std::vector<std::string> names;
  for (const auto& [bytes, name] : nameOf) names.push_back(name);
  ASSERT_GT(names.size(), 100u) << "the terminal entries (ncurses-term) are not installed";
  constexpr std::size_t kBatch = 16;
  for (std::size_t first = 0; first < names.size(); first += kBatch) {
    std::vector<std::unique_ptr<PtyTerminal>> runs;
    for (std::size_t i = first; i < std::min(names.size(), first + kBatch); ++i) {
      PtyOptions options = Options();
      options.term = names[i];
      runs.push_back(std::make_unique<PtyTerminal>(options));
    }
    for (auto& run : runs) {
      // Typed once the terminal's modes are set, which is before the first output.
      run->WaitFor([&] { return run->BytesReceived() > 0 || run->Exited(); }, 5000);
      run->Send("NOBODY\r\r");
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::string& name = names[first + i];
      int status = runs[i]->WaitExit(5000, 5);
      EXPECT_TRUE(status == 0 || status == 1) << name << ": " << status;  // 1: an entry that cannot place the cursor
      const std::string& sent = runs[i]->Received();
      std::size_t at = PaddingText(sent);
      EXPECT_EQ(at, std::string::npos) << name << ": " << sent.substr(at < 20 ? 0 : at - 20, 40);
    }
  }
}

// The interrupt key reaches the program as a key, not as a signal to the
// whole foreground group: a script that runs the editor goes on after it.
TEST_F(TerminalE2eTest, TheInterruptKeyStopsOnlyTheEditor) {
  PtyOptions options = Options();
  options.shellCommand = "\"$0\"; echo $? > rc";
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAV");
  ASSERT_TRUE(t.WaitForText(21, 13, "TAV"));
  t.Send(xterm::kInterrupt);
  EXPECT_EQ(t.WaitExit(), 0);  // the shell's own status
  std::vector<std::uint8_t> rc = folder.Read("rc");
  EXPECT_EQ(std::string(rc.begin(), rc.end()), "255\n");
  EXPECT_EQ(t.Text(21, 13, 17), "TAV^C");
}

}  // namespace
}  // namespace keldoran::testing
