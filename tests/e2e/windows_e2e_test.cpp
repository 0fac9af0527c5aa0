// The Windows build, keldoran.exe, under Wine in a pseudo-terminal: Wine's
// console shows what the program draws with the console API. Skipped, and
// said so, where the exe or Wine is not there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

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

// --help, -h and /? give the same text, in Windows' words: the exe's name,
// the console, Ctrl+Break and the keys that give it on a laptop, Windows'
// own rule for the case of names, the manual in the zip; none of Unix's.
// It fits the console's 80 columns.
TEST_F(WindowsE2eTest, TheHelpIsInWindowsWordsAndSlashQuestionMarkAsksForIt) {
  auto help = [&](const char* option) {
    Captured run = RunWithoutTerminal(folder.path(), {option}, {"env", "WINEDEBUG=-all", "wine", KELDORAN_WINDOWS_EXE});
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    run.out.erase(std::remove(run.out.begin(), run.out.end(), '\r'), run.out.end());
    return run.out;
  };
  const std::string text = help("--help");
  EXPECT_EQ(help("/?"), text);
  EXPECT_EQ(help("-h"), text);
  EXPECT_EQ(text.rfind("Usage: keldoran.exe [--] [FOLDER]\n       keldoran.exe [--] SAVEFILE\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n       keldoran.exe --help | --version\n"), std::string::npos) << text;
  for (const char* words :
       {"read). Windows finds a name whatever its case (SAVEGAME.DBS), and the backup is\n"
        "the save's name as the folder holds it, plus .bak.\n",
        "  Ctrl+Break          break off at once (on a laptop without a Break key, try\n"
        "                      Ctrl+Fn+B, Ctrl+Fn+Pause or Ctrl+Scroll Lock)\n",
        "255 after Ctrl+Break,", "1 when the console cannot be\nused", "  -h, --help, /?      show this text and exit\n",
        "The manual: keldoran.html, in the zip beside keldoran.exe\n"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  for (const char* unix : {"Ctrl+\\", "terminal", "As DOS does", "man keldoran", "Usage: keldoran "}) {
    EXPECT_EQ(text.find(unix), std::string::npos) << unix;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
  }
  // After --, /? is a folder's name, as any other.
  Captured folderNamed = RunWithoutTerminal(folder.path(), {"--", "/?"}, {"env", "WINEDEBUG=-all", "wine", KELDORAN_WINDOWS_EXE});
  EXPECT_EQ(folderNamed.status, 2) << folderNamed.out;
}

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

// Edits the last skill and saves it, then leaves; the exit status.
int EditSaveAndLeave(PtyTerminal& t) {
  t.Send("TAVISH\r");
  if (!t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT", 20000)) return -2;
  t.WaitFor([&] { return t.Colour(13, 1) == 12; });
  for (const char* keys : {"\x1b[6~", "\x1b[C"}) {
    std::size_t before = t.BytesReceived();
    t.Send(keys);
    t.WaitFor([&] { return t.BytesReceived() > before; }, 5000);
    t.Settle(300);
  }
  t.Send("\x1b[2~");
  if (!t.WaitForText(23, 36, "SAVING", 10000) || !t.WaitForText(23, 36, "      ", 10000)) return -3;
  t.Send("\x1b[F");
  if (!t.WaitForText(20, 50, "Thank You..", 10000)) return -4;
  t.Send("\r");
  return t.WaitExit(20000);
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A game's folder named in letters outside the code page (Greek, Cyrillic,
// Chinese), its files in capitals as a CD copy has them, given as the
// argument: a whole session with Insert, whose backup takes the save's name
// as the folder holds it. A folder of such a name that is not there is named
// in the words as the console's code page (437) shows it: its own letters
// where the page has them, the code of the others.
TEST_F(WindowsE2eTest, AFolderNamedOutsideTheCodePageWorksAndItsBackupIsNamedAsTheSave) {
  const std::string game = folder.File("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
                                       "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u6f22\u5b57");
  ASSERT_TRUE(std::filesystem::create_directory(game));
  const std::string save(image.bytes.begin(), image.bytes.end());
  for (auto [name, bytes] : {std::pair{"SAVEGAME.DBS", save}, std::pair{"EQUIPLIS.DAT", sample::MakeItemList()}}) {
    std::ofstream(game + "/" + name, std::ios::binary) << bytes;
  }
  std::remove(folder.File("savegame.dbs").c_str());
  ScratchFolder elsewhere(false);
  PtyOptions options = Options();
  options.folder = elsewhere.path();
  options.arguments = {WindowsPath(game)};
  {
    PtyTerminal t(options);
    ASSERT_TRUE(WaitForPrompt(t));
    EXPECT_EQ(EditSaveAndLeave(t), 0) << Screen(t);
  }
  EXPECT_EQ(Entries(game), (std::vector<std::string>{"EQUIPLIS.DAT", "SAVEGAME.DBS", "SAVEGAME.DBS.bak"}));
  auto read = [&](const char* name) {
    std::ifstream in(game + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read("SAVEGAME.DBS.bak"), save);
  EXPECT_NE(read("SAVEGAME.DBS"), save);

  options.arguments = {WindowsPath(folder.File("\u03a3\u03b1 \u03bb"))};
  PtyTerminal missing(options);
  ASSERT_TRUE(missing.WaitFor([&] { return Screen(missing).find(kPressAnyKey) != std::string::npos; }, 20000));
  EXPECT_NE(Screen(missing).find("keldoran: " + WindowsPath(folder.path()) + "\\\u03a3\u03b1 \\u03bb: "),
            std::string::npos)
      << Screen(missing);
  EXPECT_EQ(PressKeysUntilTheEnd(missing), 2);
}

// An old backup that is read-only (as a copy from a CD leaves it) is
// replaced, which Windows does only once its attribute is cleared; the new
// one is writable, as the save is.
TEST_F(WindowsE2eTest, AReadOnlyOldBackupIsReplaced) {
  folder.Write("savegame.dbs.bak", std::string("an old backup"));
  ASSERT_EQ(chmod(folder.File("savegame.dbs.bak").c_str(), 0444), 0);
  PtyTerminal t(Options());
  ASSERT_TRUE(WaitForPrompt(t));
  EXPECT_EQ(EditSaveAndLeave(t), 0) << Screen(t);
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  struct stat backup {};
  ASSERT_EQ(stat(folder.File("savegame.dbs.bak").c_str(), &backup), 0);
  EXPECT_NE(backup.st_mode & S_IWUSR, 0u);
}

// Another program's exclusive lock over one byte of the save (the edited
// character's): Insert waits for it behind SAVING for ten seconds, then
// ends with runtime error 033, nothing written and no backup made. (Wine
// keeps no reads out of a locked range, so the search and the character's
// read go by it; Windows would have them wait for it too.)
TEST_F(WindowsE2eTest, AnotherProgramsLockOverAByteOfTheSaveIsWaitedForThen033) {
  if (!std::filesystem::exists(KELDORAN_WINDOWS_LOCK_HOLDER)) GTEST_SKIP() << "no " << KELDORAN_WINDOWS_LOCK_HOLDER;
  PtyOptions options = Options();
  options.binary = KELDORAN_WINDOWS_LOCK_HOLDER;
  options.arguments = {"savegame.dbs", std::to_string(image.nameOffset + 409), WindowsPath(KELDORAN_WINDOWS_EXE)};
  PtyTerminal t(options);
  ASSERT_TRUE(WaitForPrompt(t)) << Screen(t);
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT", 20000));
  Keys(t, "\x1b[6~");
  Keys(t, "\x1b[C");
  t.Send("\x1b[2~");
  ASSERT_TRUE(t.WaitForText(23, 36, "SAVING", 10000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.WaitExit(30000), 33) << Screen(t);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9500));
  EXPECT_NE(Screen(t).find("Runtime error 033 at 0014:0012."), std::string::npos) << Screen(t);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  EXPECT_FALSE(std::filesystem::exists(folder.File("savegame.dbs.bak")));
}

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
