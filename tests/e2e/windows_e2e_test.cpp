// The Windows build, keldoran.exe, under Wine in a pseudo-terminal: Wine's
// console shows what the program draws with the console API. Skipped, and
// said so, where the exe or Wine is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "savedata/character_record.h"
#include "tests/e2e/command_run.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

class WindowsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(KELDORAN_WINDOWS_EXE)) GTEST_SKIP() << "no " << KELDORAN_WINDOWS_EXE;
    if (std::system("command -v wine >/dev/null 2>&1") != 0) GTEST_SKIP() << "no wine";
    image = sample::MakeSaveFile(sample::Options{});
    folder.Write("savegame.dbs", image.bytes);
    folder.Write("equiplis.dat", sample::MakeItemList());
  }
  PtyOptions Options() const {
    PtyOptions options;
    options.folder = folder.path();
    options.binary = KELDORAN_WINDOWS_EXE;
    options.launcher = "wine";
    options.environment = {"WINEDEBUG=-all"};
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr) {
      options.environment.push_back(std::string("WINEPREFIX=") + prefix);
    }
    return options;
  }
  // Wine's console takes keys only a while after the program first waits for
  // them; keys typed sooner are lost. A probe key is typed until it shows,
  // then taken back.
  static bool WaitForPrompt(PtyTerminal& t) {
    if (!t.WaitFor([&] { return t.Text(21, 5, 12) == "----->: " && t.CursorColumn() == 13; }, 60000)) return false;
    for (int attempt = 0; attempt < 30 && !t.WaitFor([&] { return t.Text(21, 13, 13) == "x"; }, 10); ++attempt) {
      t.Send("x");
      t.WaitFor([&] { return t.Text(21, 13, 13) == "x"; }, 1000);
    }
    for (int erase = 0; erase < 40 && t.Text(21, 13, 13) != " "; ++erase) {
      t.Send("\x7f");
      t.Settle(100);
    }
    return t.Text(21, 13, 40) == std::string(28, ' ') && t.CursorColumn() == 13;
  }
  // The same, started by a shell that shares its console (Command Prompt).
  PtyOptions InAShell() const {
    PtyOptions options = Options();
    options.binary = "cmd";
    options.arguments = {"/c", WindowsPath(KELDORAN_WINDOWS_EXE)};
    return options;
  }
  static std::string WindowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;  // Wine's drive for the root
  }
  static std::string Screen(const PtyTerminal& t) {
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += t.Row(row) + "\n";
    return screen;
  }
  // In a console of its own the program waits for a key after a report;
  // keys typed before it waits are dropped, so one is typed until it ends.
  static int PressKeysUntilTheEnd(PtyTerminal& t) {
    for (int attempt = 0; attempt < 60 && !t.Exited(); ++attempt) {
      t.Send("x");
      t.WaitFor([&] { return t.Exited(); }, 500);
    }
    return t.WaitExit(20000);
  }
  static constexpr const char* kPressAnyKey = "Press any key to close this window.";
  static void Keys(PtyTerminal& t, const char* keys) {
    std::size_t before = t.BytesReceived();
    t.Send(keys);
    t.WaitFor([&] { return t.BytesReceived() > before; }, 5000);
    t.Settle(300);
  }

  ScratchFolder folder{false};
  sample::SaveImage image;
};

TEST_F(WindowsE2eTest, TitleAndPrompt) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t)) << t.Row(21);
  EXPECT_EQ(t.Text(1, 31, 48), "MOLBEK Presents...");
  EXPECT_EQ(t.Colour(31, 1), 11);
  EXPECT_EQ(t.Text(7, 29, 50), "-----> KELDORAN <-----");
  EXPECT_EQ(t.Colour(29, 7), 14);
  EXPECT_EQ(t.Text(9, 18, 62), "CRUSADERS OF THE DARK SAVANT character editor");
  EXPECT_EQ(t.Colour(18, 9), 12);
  EXPECT_EQ(t.Text(20, 1, 77), "Please enter the name of your first character in your party (must be in CAPS)");
  EXPECT_EQ(t.CursorColumn(), 13);
  EXPECT_EQ(t.CursorRow(), 21);
}

// A whole session: a step, Alt combinations that change nothing, Insert, End.
TEST_F(WindowsE2eTest, AWholeSessionWithInsert) {
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT", 20000));
  ASSERT_TRUE(t.WaitFor([&] { return t.Colour(13, 1) == 12; }));
  Keys(t, "\x1b[6~");  // the last skill
  std::string before = t.Text(19, 77, 79);
  Keys(t, "\x1b[C");
  EXPECT_NE(t.Text(19, 77, 79), before);
  const std::string screen = t.Snapshot();
  for (const char* alt : {"\x1bR", "\x1bM", "\x1bH", "\x1bO", "\x1b\r"}) {
    t.Send(alt);
    t.Settle(200);
  }
  EXPECT_EQ(t.Snapshot(), screen);
  t.Send("\x1b[2~");
  ASSERT_TRUE(t.WaitForText(23, 36, "SAVING", 10000));
  ASSERT_TRUE(t.WaitForText(23, 36, "      ", 10000));
  std::vector<std::uint8_t> expected = image.bytes;
  expected[static_cast<std::size_t>(image.nameOffset) + 409] += 1;
  EXPECT_EQ(folder.Read("savegame.dbs"), expected);
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  t.Send("\x1b[F");
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You..", 10000));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(20000), 0);
  EXPECT_EQ(folder.Read("savegame.dbs"), expected);
}

// In a console of its own, as a double-click in Explorer gives it, the report
// waits for a key before the window closes; in a shell's console it ends at once.
TEST_F(WindowsE2eTest, AMissingSaveFileGivesTheReportAndStatus2) {
  std::remove(folder.File("savegame.dbs").c_str());
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared with a shell" : "a console of its own");
    PtyTerminal t(shared ? InAShell() : Options());
    ASSERT_TRUE(WaitForPrompt(t));
    t.Send("TAVISH\r");
    if (!shared) {
      ASSERT_TRUE(t.WaitFor([&] { return Screen(t).find(kPressAnyKey) != std::string::npos; }, 20000)) << Screen(t);
      t.Settle(500);
      EXPECT_FALSE(t.Exited());
      EXPECT_NE(Screen(t).find("PLEASE WAITRuntime error 002 at 0010:0001."), std::string::npos) << Screen(t);
      EXPECT_EQ(PressKeysUntilTheEnd(t), 2);
    } else {
      EXPECT_EQ(t.WaitExit(20000), 2);
      EXPECT_EQ(Screen(t).find(kPressAnyKey), std::string::npos) << Screen(t);
      // The words below, which name the folder searched, may scroll the screen.
      EXPECT_NE(Screen(t).find("PLEASE WAITRuntime error 002 at 0010:0001."), std::string::npos) << Screen(t);
      EXPECT_NE(Screen(t).find("(in any case of its letters) in Z:"), std::string::npos) << Screen(t);
    }
  }
}

// Ctrl+Break as a key event (as Wine's console window delivers it) breaks off
// as the console's control event does; a helper puts it into the console.
TEST_F(WindowsE2eTest, CtrlBreakDeliveredAsAKeyIsTheInterruptKey) {
  if (!std::filesystem::exists(KELDORAN_WINDOWS_BREAK_AS_KEY)) GTEST_SKIP() << "no " << KELDORAN_WINDOWS_BREAK_AS_KEY;
  PtyOptions options = Options();
  options.binary = KELDORAN_WINDOWS_BREAK_AS_KEY;
  options.arguments = {WindowsPath(KELDORAN_WINDOWS_EXE)};
  PtyTerminal t(options);
  EXPECT_EQ(t.WaitExit(60000), 255) << Screen(t);
  EXPECT_EQ(t.Text(21, 13, 14), "^C") << Screen(t);
}

// The game's folder as the argument, as dropping it onto the exe gives it.
TEST_F(WindowsE2eTest, TheFolderArgumentWorksFromElsewhere) {
  ScratchFolder elsewhere(false);
  PtyOptions options = Options();
  options.folder = elsewhere.path();
  options.arguments = {WindowsPath(folder.path())};
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT", 20000));
  Keys(t, "\x1b[F");
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You..", 10000));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(20000), 0);

  // A folder that is not there: the line, then the wait of a console of its own.
  options.arguments = {WindowsPath(folder.File("no-such-folder"))};
  PtyTerminal missing(options);
  ASSERT_TRUE(missing.WaitFor([&] { return Screen(missing).find(kPressAnyKey) != std::string::npos; }, 20000));
  EXPECT_NE(Screen(missing).find("keldoran: " + WindowsPath(folder.File("no-such-folder")) + ": "), std::string::npos)
      << Screen(missing);
  EXPECT_EQ(PressKeysUntilTheEnd(missing), 2);
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

TEST_F(WindowsE2eTest, AConsoleSmallerThan80x25IsRefusedAtStart) {
  PtyOptions options = Options();
  options.columns = 79;
  PtyTerminal t(options);
  ASSERT_TRUE(t.WaitFor([&] { return Screen(t).find("Press any key to close") != std::string::npos; }, 20000))
      << Screen(t);
  EXPECT_NE(Screen(t).find("80 columns and 25 rows"), std::string::npos) << Screen(t);
  EXPECT_EQ(PressKeysUntilTheEnd(t), 1);
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

// A Windows path for a file of this machine, as Wine maps it.
std::string UnderWine(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) c = c == '/' ? '\\' : c;
  return windows;
}

// The notice that the window is too small blanks what the window shows, row by
// row, though the console's buffer is wider and taller than the window.
TEST_F(WindowsE2eTest, TheTooSmallNoticeClearsTheWholeWindow) {
  if (!std::filesystem::exists(KELDORAN_WINDOWS_RESIZER)) GTEST_SKIP() << "no " << KELDORAN_WINDOWS_RESIZER;
  PtyOptions options = Options();
  options.binary = KELDORAN_WINDOWS_RESIZER;
  options.arguments = {"shrink", "54", "20", "80", "40", UnderWine(KELDORAN_WINDOWS_EXE)};
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t)) << t.Row(21);
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT", 20000));
  ASSERT_NE(t.Text(18, 8, 13), "      ");  // the roster
  folder.Write("shrink", std::string());
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(1).find("KELDORAN needs a console") == 0; }, 20000)) << t.Row(1);
  t.Settle(300);
  // Wrapped at the window's width, whole words.
  EXPECT_EQ(t.Text(1, 1, 54), "KELDORAN needs a console of at least 80 columns and 25");
  EXPECT_EQ(t.Text(2, 1, 54), "rows." + std::string(49, ' '));
  for (int row = 3; row <= 20; ++row) EXPECT_EQ(t.Text(row, 1, 54), std::string(54, ' ')) << row;
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

class WindowsPartyTextE2eTest : public WindowsE2eTest {
 protected:
  Captured Run(bool windows, std::vector<std::string> arguments, std::string input = "") const {
    CommandOptions options;
    options.folder = folder.path();
    options.arguments = std::move(arguments);
    options.input = std::move(input);
    options.environment = {"LANG=C.UTF-8"};
    if (windows) {
      options.binary = KELDORAN_WINDOWS_EXE;
      options.launcher = "wine";
      options.environment.push_back("WINEDEBUG=-all");
    }
    return RunCommand(options, 60000);
  }
};

// Redirected, the Windows build exports the same bytes as this one, and an
// import from its standard input writes the same save.
TEST_F(WindowsPartyTextE2eTest, ExportAndImportThroughRedirection) {
  const Captured native = Run(false, {"--export", "TAVISH"});
  ASSERT_EQ(native.status, 0);
  const Captured exported = Run(true, {"--export", "TAVISH"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, native.out);
  const int str = image.bytes[static_cast<std::size_t>(image.nameOffset) + record::kAttributes + 584];
  const std::string document = "{\"party\": \"TAVISH\", \"members\": [{\"name\": \"MIRELLE\", \"fields\": {\"STR\": " +
                               std::to_string(str == 18 ? 17 : 18) + ", \"armor\": -5}}]}";
  const Captured imported = Run(true, {"--import", "-"}, document);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("member 2 MIRELLE, STR: "), std::string::npos) << imported.out;
  const std::vector<std::uint8_t> written = folder.Read("savegame.dbs");
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  folder.Write("savegame.dbs", image.bytes);
  EXPECT_EQ(Run(false, {"--import", "-"}, document).out, imported.out);
  EXPECT_EQ(folder.Read("savegame.dbs"), written);
}

// In the console, the PC's letters of a name typed on the command line find
// the party, and its output shows them as the screen would.
TEST_F(WindowsPartyTextE2eTest, ShowInTheConsole) {
  sample::Options options;
  options.members = {{"\x8eRIK", 3}};
  options.trailingBytes = 0;  // one member, whose lines fit the window
  image = sample::MakeSaveFile(options);
  folder.Write("savegame.dbs", image.bytes);
  PtyOptions shell = InAShell();
  shell.rows = 100;
  shell.arguments.insert(shell.arguments.end(), {"--show", "\u00c4RIK"});
  PtyTerminal t(shell);
  EXPECT_EQ(t.WaitExit(60000), 0) << Screen(t);
  std::string all;
  for (int row = 1; row <= 100; ++row) all += t.Row(row) + "\n";
  EXPECT_NE(all.find("Member 1: RIK, record at offset 4096"), std::string::npos) << all;
  EXPECT_NE(all.find("   1  Name:          \u00c4RIK"), std::string::npos) << all;
}

}  // namespace
}  // namespace keldoran::testing
