// The real binary in a pseudo-terminal: start-up, the name prompt, the ways out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

class ProgramE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{})); }
  PtyOptions Options() const {
    PtyOptions options;
    options.folder = folder.path();
    return options;
  }
  static bool WaitForPrompt(PtyTerminal& t) { return t.WaitForText(21, 5, "----->: "); }
  static void ExpectModesRestored(const PtyTerminal& t) {
    termios now = t.Modes();
    const termios& start = t.ModesAtStart();
    EXPECT_EQ(now.c_lflag, start.c_lflag);
    EXPECT_EQ(now.c_iflag, start.c_iflag);
    EXPECT_EQ(now.c_oflag, start.c_oflag);
    EXPECT_EQ(now.c_cc[VINTR], start.c_cc[VINTR]);
    EXPECT_FALSE(t.AlternateScreen());
    EXPECT_TRUE(t.CursorVisible());
  }
  ScratchFolder folder{false};
};

TEST_F(ProgramE2eTest, TitleAndPromptThenNotFound) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t)) << t.Row(21);
  EXPECT_EQ(t.Text(1, 31, 48), "MOLBEK Presents...");
  EXPECT_EQ(t.Colour(31, 1), 11);
  EXPECT_EQ(t.Text(7, 29, 50), "-----> KELDORAN <-----");
  EXPECT_EQ(t.Colour(29, 7), 14);
  EXPECT_EQ(t.Text(9, 18, 62), "CRUSADERS OF THE DARK SAVANT character editor");
  EXPECT_EQ(t.Colour(18, 9), 12);
  EXPECT_EQ(t.Text(20, 1, 77), "Please enter the name of your first character in your party (must be in CAPS)");
  EXPECT_EQ(t.Colour(1, 20), 7);
  for (int row : {2, 20, 25}) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(t.Background(column, row), 0) << column << "," << row;
  }
  EXPECT_EQ(t.CursorColumn(), 13);
  EXPECT_EQ(t.CursorRow(), 21);

  t.Send("tavish");
  ASSERT_TRUE(t.WaitForText(21, 13, "tavish"));
  t.Send("\x1b");  // Esc removes what was typed
  ASSERT_TRUE(t.WaitForText(21, 13, "      "));
  t.Send("tavisx");
  t.Send(xterm::kBackspace);
  t.Send("h\r");
  ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
  EXPECT_TRUE(t.Blink(29, 23));
  EXPECT_EQ(t.Colour(29, 23), 15);
  EXPECT_EQ(t.Text(21, 13, 19), "tavish ");
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Text(23, 29, 50), "Character Not Found!!!");  // the last screen stays
  ExpectModesRestored(t);
}

TEST_F(ProgramE2eTest, FoundNameToClosingScreen) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT")) << t.Row(25);
  t.Send(xterm::kEnd);
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  EXPECT_EQ(t.Text(3, 23, 57), "Questions?  Comments?  Suggestions?");
  EXPECT_EQ(t.Colour(23, 3), 14);
  EXPECT_EQ(t.Text(5, 8, 25), "Please write to...");
  EXPECT_EQ(t.Colour(8, 5), 10);
  EXPECT_EQ(t.Text(8, 30, 39), "c/o MOLBEK");
  EXPECT_EQ(t.Colour(30, 8), 12);
  EXPECT_EQ(t.Colour(34, 8), 11);
  EXPECT_EQ(t.Row(1), std::string(80, ' '));
  t.Send("ok\r");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Text(20, 50, 62), "Thank You..ok");
  EXPECT_EQ(t.CursorRow(), 21);
  EXPECT_EQ(t.CursorColumn(), 1);
  ExpectModesRestored(t);
}

TEST_F(ProgramE2eTest, TheInterruptKeyWritesCaretCAndEndsWith255) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("AB");
  ASSERT_TRUE(t.WaitForText(21, 13, "AB"));
  t.Send("\x03");  // Ctrl+C is an ordinary code: nothing happens
  t.Send(xterm::kInterrupt);
  EXPECT_EQ(t.WaitExit(), 255);
  EXPECT_EQ(t.Text(21, 13, 16), "AB^C");
  EXPECT_EQ(t.CursorRow(), 22);
  EXPECT_EQ(t.CursorColumn(), 1);
  ExpectModesRestored(t);
}

TEST_F(ProgramE2eTest, SigintFromOutsideActsAsTheInterruptKey) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Signal(SIGINT);
  EXPECT_EQ(t.WaitExit(), 255);
  EXPECT_EQ(t.Text(21, 13, 14), "^C");
}

TEST_F(ProgramE2eTest, SigtermAndSighupEndPromptlyAndRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Signal(signal);
    EXPECT_EQ(t.WaitExit(2000), 128 + signal);
    ExpectModesRestored(t);
  }
}

TEST_F(ProgramE2eTest, RuntimeErrorReportForAMissingSaveFile) {
  std::remove(folder.File("savegame.dbs").c_str());
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  EXPECT_EQ(t.Text(23, 35, 45), "PLEASE WAIT");
  std::string report = t.Text(23, 46, 76);
  EXPECT_TRUE(report.rfind("Runtime error 002 at ", 0) == 0) << report;
  EXPECT_EQ(report.size(), 31u);
  EXPECT_EQ(report[25], ':');
  EXPECT_EQ(report.back(), '.');
  EXPECT_EQ(t.Text(24, 1, 74), "keldoran: savegame.dbs: No such file or directory (searching for the name)");
  ExpectModesRestored(t);
}

TEST_F(ProgramE2eTest, ASaveFileThatIsADirectoryGives005) {
  std::remove(folder.File("savegame.dbs").c_str());
  ASSERT_EQ(mkdir(folder.File("savegame.dbs").c_str(), 0755), 0);
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 5);
  EXPECT_EQ(t.Text(23, 46, 76), "Runtime error 005 at 0010:0001.");
  EXPECT_EQ(t.Text(24, 1, 63), "keldoran: savegame.dbs: Is a directory (searching for the name)");
}

TEST_F(ProgramE2eTest, AMissingItemListAfterTheNameGives002) {
  std::remove(folder.File("equiplis.dat").c_str());
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  EXPECT_EQ(t.Text(23, 46, 76), "Runtime error 002 at 0013:0001.");
  EXPECT_EQ(t.Text(23, 35, 45), "PLEASE WAIT");
  EXPECT_EQ(t.Text(24, 1, 73), "keldoran: equiplis.dat: No such file or directory (reading the item list)");
}

TEST_F(ProgramE2eTest, WithoutATerminalItSaysWhatItNeedsAndOpensNothing) {
  std::remove(folder.File("savegame.dbs").c_str());
  Captured run = RunWithoutTerminal(folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST_F(ProgramE2eTest, ATerminalSmallerThan80x25IsRefusedAtStart) {
  PtyOptions options = Options();
  options.columns = 79;
  PtyTerminal t(options);
  EXPECT_EQ(t.WaitExit(), 1);
  EXPECT_NE(t.Row(1).find("80 columns and 25 rows"), std::string::npos) << t.Row(1);
}

TEST_F(ProgramE2eTest, ShrinkingShowsTheSizeNeededAndGrowingRepaints) {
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

TEST_F(ProgramE2eTest, CodePage437GlyphsShowInAUtf8Locale) {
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

TEST_F(ProgramE2eTest, EightColourTerminalsShowTheBrightHalfInBold) {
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

TEST_F(ProgramE2eTest, ATerminalThatCannotPlaceTheCursorIsRefused) {
  PtyOptions options = Options();
  options.term = "dumb";
  PtyTerminal t(options);
  EXPECT_EQ(t.WaitExit(), 1);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += t.Row(row) + "\n";
  EXPECT_NE(screen.find("cannot place the cursor."), std::string::npos) << screen;
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

// A write to the terminal that fails ends in the runtime error report; with
// the screen gone, it goes to standard error.
TEST_F(ProgramE2eTest, AFailedWriteToTheScreenIsARuntimeError) {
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
TEST_F(ProgramE2eTest, ATerminalThatGoesAwayEndsItAsAHangUp) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.CloseTerminal();
  EXPECT_EQ(t.WaitExit(), 128 + SIGHUP);
}

// A ^Z right after the final Enter, while the terminal is being given back,
// stops nothing and leaves no mode behind.
TEST_F(ProgramE2eTest, CtrlZAfterTheLastEnterLeavesTheTerminalWhole) {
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
TEST_F(ProgramE2eTest, HugeWindowSizesWork) {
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

TEST_F(ProgramE2eTest, AnUnknownEmptyOrUnsetTermIsRefused) {
  struct Case {
    const char* term;  // null: not set
    const char* message;
  };
  const Case cases[] = {
      {"no-such-terminal", "the terminal type in TERM is not known here."},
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

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

// The cursor colour and xterm's Alt mode are asked for at the start and
// given back at every way out.
TEST_F(ProgramE2eTest, TerminalModesAskedAtTheStartAreGivenBackAtEveryWayOut) {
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
  };
  const std::string cursor = "\x1b]12;rgb:c0/c0/c0\x07";
  const std::string cursorBack = "\x1b]112\x07";
  const std::string alt = "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
  const std::string altBack = "\x1b[?1039r\x1b[?1036r";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    way.leave(t);
    EXPECT_EQ(t.WaitExit(), way.status);
    const std::string& sent = t.Received();
    std::size_t start = sent.find(cursor);
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(sent.find(alt), std::string::npos);
    EXPECT_NE(sent.find(cursorBack, start), std::string::npos);
    EXPECT_GT(sent.rfind(altBack), sent.rfind(alt));
    ExpectModesRestored(t);
  }
  // Where the terminal takes neither, nothing is sent.
  PtyOptions options = Options();
  options.term = "linux";
  PtyTerminal linux(options);
  ASSERT_TRUE(WaitForPrompt(linux));
  linux.Send(xterm::kInterrupt);
  EXPECT_EQ(linux.WaitExit(), 255);
  EXPECT_EQ(linux.Received().find("\x1b]"), std::string::npos);
  EXPECT_EQ(linux.Received().find("\x1b[?103"), std::string::npos);
}

// The interrupt key reaches the program as a key, not as a signal to the
// whole foreground group: a script that runs the editor goes on after it.
TEST_F(ProgramE2eTest, TheInterruptKeyStopsOnlyTheEditor) {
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
