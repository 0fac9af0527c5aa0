// The real binary in a pseudo-terminal: start-up, the name prompt, the ways out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/prompt_fixture.h"

namespace keldoran::testing {
namespace {

using ProgramE2eTest = PromptE2eTest;

TEST_F(ProgramE2eTest, TitleAndPromptThenNotFound) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t)) << t.Row(21);
  EXPECT_EQ(t.Text(1, 31, 48), "MOLBEK Presents...");
  // Text takes the row first and Colour the column first, so (31, 1) is column 31 of row 1, where
  // the line above begins.
  EXPECT_EQ(t.Colour(31, 1), 11);
  EXPECT_EQ(t.Text(7, 29, 50), "-----> KELDORAN <-----");
  EXPECT_EQ(t.Colour(29, 7), 14);
  EXPECT_EQ(t.Text(9, 18, 62), "CRUSADERS OF THE DARK SAVANT character editor");
  EXPECT_EQ(t.Colour(18, 9), 12);
  EXPECT_EQ(t.Text(20, 1, 77), "Please enter the name of your first character in your party (must be in CAPS)");
  EXPECT_EQ(t.Colour(1, 20), 7);
  // Background gives -1 for a cell left at the terminal's default, so 0 demands that black was
  // really painted, across the full width of these rows.
  for (int row : {2, 20, 25}) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(t.Background(column, row), 0) << column << "," << row;
  }
  // The prompt starts in column 5 and is 8 characters long, so input begins at 5 + 8 = 13.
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
  // Had the backspace been ignored, the h would stand in column 19, after the x; the blank there
  // shows that it took the x's place.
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
  // "c/o " fills columns 30 to 33, so column 34 is the first letter of the name, which has its own
  // colour.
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
  // Anything Ctrl+C had written would stand between AB and the ^C of the interrupt key.
  EXPECT_EQ(t.Text(21, 13, 16), "AB^C");
  EXPECT_EQ(t.CursorRow(), 22);
  EXPECT_EQ(t.CursorColumn(), 1);
  ExpectModesRestored(t);
}

TEST_F(ProgramE2eTest, SigintFromOutsideActsAsTheInterruptKey) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Signal(SIGINT);
  // Death by SIGINT would give 128 + 2 = 130, so 255 shows that the program caught the signal and
  // ended by itself.
  EXPECT_EQ(t.WaitExit(), 255);
  EXPECT_EQ(t.Text(21, 13, 14), "^C");
}

// Every signal that ends a process (but the interrupt key's) ends it
// promptly, the terminal given back first, and by that signal.
TEST_F(ProgramE2eTest, EveryTerminationSignalEndsItPromptlyAndRestoresTheTerminal) {
  std::vector<int> signals = {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
#endif
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Signal(signal);
    EXPECT_EQ(t.WaitExit(2000), 128 + signal);
    ExpectModesRestored(t);
  }
}

// After every end the shell's next line starts on a fresh line below the
// last row the kept screen uses, where the words on standard error would
// start too: after the editor, whose last row is in use, the screen scrolls
// up once, every row of it whole. The shell here prints the program's status
// once it has ended (and lets a SIGTERM to the group reach only the program).
TEST_F(ProgramE2eTest, AfterEveryEndTheShellGoesOnBelowTheKeptScreen) {
  struct Case {
    const char* name;
    std::function<void(PtyTerminal&)> end;
    int status;     // the program's, as the shell tells it
    int row;        // where the shell's line starts
    int above;      // the row above it, and what it shows from column 1
    std::string shows;
  };
  auto editor = [](PtyTerminal& t) {
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  };
  const std::string help = "  (CTRL) ARROW KEYS EDIT";
  const Case cases[] = {
      {"the closing screen",
       [&](PtyTerminal& t) {
         editor(t);
         t.Send(xterm::kEnd);
         ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
         t.Send("\r");
       },
       0, 21, 20, std::string(49, ' ') + "Thank You.."},
      {"a runtime error at the prompt",
       [&](PtyTerminal& t) {
         std::remove(folder.File("savegame.dbs").c_str());
         t.Send("TAVISH\r");
       },
       2, 24, 23, std::string(34, ' ') + "PLEASE WAITRuntime error 002 at 0010:0001."},
      {"a runtime error in the editor",
       [&](PtyTerminal& t) {
         editor(t);
         std::remove(folder.File("savegame.dbs").c_str());
         t.Send(xterm::kInsert);
       },
       2, 25, 24, help},
      {"the interrupt key in the editor",
       [&](PtyTerminal& t) {
         editor(t);
         t.Send(xterm::kInterrupt);
       },
       255, 25, 24, help},
      {"SIGTERM in the editor",
       [&](PtyTerminal& t) {
         editor(t);
         t.SignalGroup(SIGTERM);
       },
       128 + SIGTERM, 25, 24, help},
      {"SIGTERM at the prompt",
       [&](PtyTerminal& t) {
         t.Send("TAV");
         ASSERT_TRUE(t.WaitForText(21, 13, "TAV"));
         t.SignalGroup(SIGTERM);
       },
       128 + SIGTERM, 22, 21, "    ----->: TAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{}));
    PtyOptions options = Options();
    options.shellCommand = "trap : TERM; \"$0\" 2>/dev/null; printf 'ended %s' $?";
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    c.end(t);
    EXPECT_EQ(t.WaitExit(), 0);
    const std::string ended = "ended " + std::to_string(c.status);
    int row = 25;
    while (row > 1 && t.Text(row, 1, static_cast<int>(ended.size())) != ended) --row;
    EXPECT_EQ(row, c.row) << t.Row(row);
    EXPECT_EQ(t.Text(c.above, 1, static_cast<int>(c.shows.size())), c.shows);
    ExpectModesRestored(t);
  }
}

// An item list whose lines end in line feeds alone (as an unpacker may leave
// it) names no item, as the game's own reading of it would; after the end,
// once the terminal is given back, one line on standard error says so and
// how to convert it.
TEST_F(ProgramE2eTest, AnItemListWithLineFeedsOnlyIsNamedOnStandardErrorAfterTheEnd) {
  std::string list;
  for (const char* name : {"NONE", "LONGSWORD", "DAGGER"}) list += std::string(name) + "\n";
  folder.Write("equiplis.dat", list);
  int error[2];
  ASSERT_EQ(pipe(error), 0);
  PtyOptions options = Options();
  options.errorFd = error[1];
  PtyTerminal t(options);
  close(error[1]);
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  t.Send(xterm::kEnd);
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(error[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
  close(error[0]);
  EXPECT_EQ(said, "keldoran: equiplis.dat has line feeds but no carriage returns, so no item names could be shown; "
                  "convert it: unix2dos equiplis.dat (or: sed -i 's/$/\\r/' equiplis.dat)\n");
}

TEST_F(ProgramE2eTest, RuntimeErrorReportForAMissingSaveFile) {
  // The prompt still appears without this file; the failure comes once a name has been entered.
  std::remove(folder.File("savegame.dbs").c_str());
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  // The words below, where the game's folder was looked in, scroll the screen.
  int row = 23;
  while (row > 1 && t.Text(row, 35, 45) != "PLEASE WAIT") --row;
  // If the scan found nothing, row is 1 and this check fails. PLEASE WAIT ends in column 45, so
  // the report starts in 46.
  EXPECT_EQ(t.Text(row, 35, 45), "PLEASE WAIT");
  std::string report = t.Text(row, 46, 76);
  EXPECT_TRUE(report.rfind("Runtime error 002 at ", 0) == 0) << report;
  EXPECT_EQ(report.size(), 31u);
  // "Runtime error 002 at " is 21 characters and four more precede the colon, hence index 25. The
  // address itself is left open here.
  EXPECT_EQ(report[25], ':');
  EXPECT_EQ(report.back(), '.');
  EXPECT_EQ(t.Text(row + 1, 1, 74), "keldoran: savegame.dbs: No such file or directory (searching for the name)");
  EXPECT_EQ(t.Text(row + 2, 1, 33), "keldoran: no savegame.dbs (in any");
  ExpectModesRestored(t);
}

// The words on standard error start below the kept screen: where its last
// row is in use, the screen scrolls up by one, every row of it whole.
TEST_F(ProgramE2eTest, TheWordsAfterARuntimeErrorLeaveTheReportScreenWhole) {
  PtyOptions options = Options();
  options.environment = {std::string("LD_PRELOAD=") + KELDORAN_FAULT_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0",
                         "KELDORAN_FAULT=pwrite:1:ENOSPC"};
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  std::vector<std::string> editor;
  for (int row = 1; row <= 25; ++row) editor.push_back(t.Row(row));
  t.Send(xterm::kInsert);
  EXPECT_EQ(t.WaitExit(15000), 101);
  // The words (two rows and their line end) follow the key-help row, which
  // the screen's scroll moved up: every row of the editor is there whole,
  // the report after "SAVING" on the message row.
  int help = 25;
  while (help > 1 && t.Row(help).find("(CTRL) ARROW KEYS EDIT") == std::string::npos) --help;
  const int shift = 25 - help;
  ASSERT_GE(shift, 1);
  for (int row = 1; row <= help; ++row) {
    std::string expected = editor[row + shift - 1];
    if (row + shift == 23) {
      const std::size_t at = t.Row(row).find("SAVINGRuntime error 101 at 0014:0004.");
      ASSERT_NE(at, std::string::npos) << t.Row(row);
      expected.replace(at, 37, "SAVINGRuntime error 101 at 0014:0004.");
    }
    EXPECT_EQ(t.Row(row), expected) << row;
  }
  EXPECT_EQ(t.Row(help + 1).rfind("keldoran: savegame.dbs: ", 0), 0u) << t.Row(help + 1);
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
  // The save file stays, so the name search succeeds and the next file is the one that fails, with
  // a different address in the report.
  std::remove(folder.File("equiplis.dat").c_str());
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  int row = 23;
  while (row > 1 && t.Text(row, 35, 45) != "PLEASE WAIT") --row;
  EXPECT_EQ(t.Text(row, 46, 76), "Runtime error 002 at 0013:0001.");
  EXPECT_EQ(t.Text(row + 1, 1, 73), "keldoran: equiplis.dat: No such file or directory (reading the item list)");
  EXPECT_EQ(t.Text(row + 2, 1, 33), "keldoran: no equiplis.dat (in any");
}

// Standard error on a non-blocking descriptor that is full for the moment
// (here a pipe whose reader has fallen behind): the report and the words
// wait for it, as on a blocking one, and arrive whole.
TEST_F(ProgramE2eTest, WordsOnAStandardErrorThatFallsBehindArriveWhole) {
  struct Case {
    const char* name;
    std::function<void(PtyOptions&)> prepare;
    std::function<void(PtyTerminal&)> run;
    int status;
    std::string words;
  };
  const Case cases[] = {
      {"refused at the start", [](PtyOptions& o) { o.term = "nosuchterm"; }, [](PtyTerminal&) {}, 1,
       "keldoran: unknown terminal type 'nosuchterm' (TERM).\n"},
      {"after a runtime error",
       [&](PtyOptions&) { std::remove(folder.File("savegame.dbs").c_str()); },
       [](PtyTerminal& t) {
         ASSERT_TRUE(WaitForPrompt(t));
         t.Send("TAVISH\r");
         ASSERT_TRUE(t.WaitFor([&] { return t.Row(23).find("Runtime error 002") != std::string::npos; }));
       },
       2,
       "keldoran: savegame.dbs: No such file or directory (searching for the name)\nkeldoran: no savegame.dbs (in any "
       "case of its letters) in " + folder.path() + "; start keldoran in the game's own folder, or name it: keldoran "
       "FOLDER\n"},
      {"after a failed write to the screen", [](PtyOptions& o) { o.separateOutput = true; },
       [](PtyTerminal& t) {
         ASSERT_TRUE(WaitForPrompt(t));
         t.CloseOutput();
         t.Send("T");
       },
       5, "Runtime error 005 at 0001:0004.\nkeldoran: terminal: Input/output error (writing to the screen)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{}));
    int error[2];
    ASSERT_EQ(pipe(error), 0);
    ASSERT_EQ(fcntl(error[1], F_SETFL, O_NONBLOCK), 0);
    std::size_t filled = 0;
    for (char byte = 'f'; write(error[1], &byte, 1) == 1;) ++filled;
    PtyOptions options = Options();
    options.errorFd = error[1];
    c.prepare(options);
    PtyTerminal t(options);
    close(error[1]);
    c.run(t);
    EXPECT_EQ(t.AwaitExit(500), -1) << "ended without waiting for standard error";
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(error[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    close(error[0]);
    EXPECT_EQ(t.WaitExit(), c.status);
    ASSERT_GE(said.size(), filled);
    EXPECT_EQ(said.substr(filled), c.words);
  }
}

TEST_F(ProgramE2eTest, WithoutATerminalItSaysWhatItNeedsAndOpensNothing) {
  // A program that went for the save file first would complain about it; a single line naming the
  // terminal shows that the terminal is checked earlier.
  std::remove(folder.File("savegame.dbs").c_str());
  Captured run = RunWithoutTerminal(folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace keldoran::testing
