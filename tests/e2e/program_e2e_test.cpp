// The real binary in a pseudo-terminal: start-up, the name prompt, the ways out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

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

TEST_F(ProgramE2eTest, SigtermAndSighupEndPromptlyAndRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    PtyTerminal t(Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Signal(signal);
    // 143 for SIGTERM (15), 129 for SIGHUP (1). WaitExit gives the same number for death by the
    // signal and for an exit with that code; the restored modes show that the program tidied up
    // before it ended.
    EXPECT_EQ(t.WaitExit(2000), 128 + signal);
    ExpectModesRestored(t);
  }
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
