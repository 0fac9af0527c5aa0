// A player's install through the real binary: the game's files in capitals,
// the game's folder named on the command line, and the line after a name that
// is not found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class GameFolderE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { image = sample::MakeSaveFile(sample::Options{}); }
  void WriteGame(const ScratchFolder& where, const std::string& save, const std::string& items) const {
    where.Write(save, image.bytes);
    where.Write(items, sample::MakeItemList());
  }
  static PtyOptions In(const std::string& folder, std::vector<std::string> arguments = {}) {
    PtyOptions options;
    options.folder = folder;
    options.arguments = std::move(arguments);
    return options;
  }
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens the editor on the first member and leaves it; with a save first.
  static int EditAndLeave(PtyTerminal& t, bool save) {
    if (!t.WaitForText(21, 5, "----->: ")) return -1;
    t.Send("TAVISH\r");
    if (!t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; })) return -1;
    if (save) {
      t.Send(xterm::kPgDn);
      t.WaitFor([&] { return t.Colour(77, 19) == 12; });
      const std::string before = t.Text(19, 77, 79);
      t.Send(xterm::kRight);
      t.WaitFor([&] { return t.Text(19, 77, 79) != before; });
      t.Send(xterm::kInsert);
      t.WaitForText(23, 36, "SAVING");
      t.WaitForText(23, 36, "      ");
    }
    t.Send(xterm::kEnd);
    t.WaitForText(20, 50, "Thank You..");
    t.Send("\r");
    return t.WaitExit();
  }
  Bytes Saved() const {
    Bytes bytes = image.bytes;
    bytes[static_cast<std::size_t>(image.nameOffset) + 409] += 1;  // the last skill, one up
    return bytes;
  }

  sample::SaveImage image;
  ScratchFolder game{false};
};

TEST_F(GameFolderE2eTest, FilesInCapitalsAreFoundSavedAndBackedUpUnderTheirNames) {
  WriteGame(game, "SAVEGAME.DBS", "EQUIPLIS.DAT");
  PtyTerminal t(In(game.path()));
  EXPECT_EQ(EditAndLeave(t, true), 0);
  EXPECT_EQ(game.Read("SAVEGAME.DBS"), Saved());
  EXPECT_EQ(game.Read("SAVEGAME.DBS.bak"), image.bytes);
  EXPECT_EQ(Entries(game.path()), (std::vector<std::string>{"EQUIPLIS.DAT", "SAVEGAME.DBS", "SAVEGAME.DBS.bak"}));
}

TEST_F(GameFolderE2eTest, TwoNamesThatDifferOnlyInCaseAreBothNamedAndNeitherOpened) {
  WriteGame(game, "SAVEGAME.DBS", "equiplis.dat");
  game.Write("SaveGame.Dbs", image.bytes);
  PtyTerminal t(In(game.path()));
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  // The second line scrolls the screen by one.
  EXPECT_EQ(t.Text(22, 46, 76), "Runtime error 002 at 0010:0001.");
  EXPECT_EQ(t.Text(23, 1, 74), "keldoran: savegame.dbs: No such file or directory (searching for the name)");
  EXPECT_EQ(t.Text(24, 1, 76), "keldoran: these match savegame.dbs ignoring case: SAVEGAME.DBS, SaveGame.Dbs");
  EXPECT_EQ(game.Read("SAVEGAME.DBS"), image.bytes);
}

TEST_F(GameFolderE2eTest, TheFolderArgumentWorksFromElsewhereAndAfterTheEndOfOptions) {
  ScratchFolder elsewhere(false);
  WriteGame(game, "savegame.dbs", "equiplis.dat");
  {
    PtyTerminal t(In(elsewhere.path(), {game.path()}));
    EXPECT_EQ(EditAndLeave(t, true), 0);
    EXPECT_EQ(game.Read("savegame.dbs"), Saved());
    EXPECT_EQ(game.Read("savegame.dbs.bak"), image.bytes);
    EXPECT_TRUE(Entries(elsewhere.path()).empty());
  }
  // A folder whose name starts with a dash, after "--".
  ScratchFolder dashed(false);
  ASSERT_EQ(mkdir(dashed.File("-game").c_str(), 0755), 0);
  dashed.Write("-game/savegame.dbs", image.bytes);
  dashed.Write("-game/equiplis.dat", sample::MakeItemList());
  PtyTerminal t(In(dashed.path(), {"--", "-game"}));
  EXPECT_EQ(EditAndLeave(t, false), 0);
}

// Refused before the terminal is touched: nothing but the one line arrives.
// (A save file itself is taken: the editor edits it.)
TEST_F(GameFolderE2eTest, AMissingFolderOrAFileIsRefusedBeforeTheTerminalIsTouched) {
  WriteGame(game, "savegame.dbs", "equiplis.dat");
  const std::string missing = game.File("no-such-folder");
  const std::string file = game.File("savegame.dbs") + "/x";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{missing}, "keldoran: " + missing + ": No such file or directory"},
      {{file}, "keldoran: " + file + ": Not a directory"},
      {{"--", file}, "keldoran: " + file + ": Not a directory"},
      {{game.path(), game.path()}, "keldoran: one folder only, not also '" + game.path() + "'; try 'keldoran --help'."},
  };
  struct stat before {};
  stat(game.File("savegame.dbs").c_str(), &before);
  for (const auto& [arguments, line] : cases) {
    SCOPED_TRACE(line);
    PtyTerminal t(In(game.path(), arguments));
    EXPECT_EQ(t.WaitExit(), 2);
    EXPECT_EQ(t.Received(), line + "\r\n");
    Captured run = RunWithoutTerminal(game.path(), arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, line + "\n");
  }
  struct stat after {};
  stat(game.File("savegame.dbs").c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Entries(game.path()), (std::vector<std::string>{"equiplis.dat", "savegame.dbs"}));
}

// After the normal end, standard error says what was searched where.
TEST_F(GameFolderE2eTest, ANameNotFoundIsNamedWithTheFileOnStandardError) {
  WriteGame(game, "SAVEGAME.DBS", "EQUIPLIS.DAT");
  const std::pair<const char*, const char*> cases[] = {
      {"tavish", "keldoran: 'tavish' is not in SAVEGAME.DBS; the game stores names in capitals."},
      {"NOBODY", "keldoran: 'NOBODY' is not in SAVEGAME.DBS."},
  };
  for (auto [typed, line] : cases) {
    PtyTerminal t(In(game.path()));
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send(std::string(typed) + "\r");
    ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
    t.Send("\r");
    EXPECT_EQ(t.WaitExit(), 0);
    EXPECT_EQ(t.Text(23, 29, 50), "Character Not Found!!!");
    EXPECT_EQ(t.Row(24).find(line), 0u) << t.Row(24);
  }
}

// An emulator's mounted folder named in place of the game's own: the words
// say which folder was searched, that names in any case were tried, and what
// to do.
TEST_F(GameFolderE2eTest, ASaveNotFoundNamesTheFolderSearched) {
  ASSERT_EQ(mkdir(game.File("DARKSAV").c_str(), 0755), 0);
  WriteGame(game, "DARKSAV/SAVEGAME.DBS", "DARKSAV/EQUIPLIS.DAT");
  PtyTerminal t(In(game.path(), {game.path()}));
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  std::string words;
  for (int row = 1; row <= 25; ++row) words += t.Row(row);
  words.erase(std::remove(words.begin(), words.end(), ' '), words.end());  // however the lines wrapped
  std::string expected = "keldoran:nosavegame.dbs(inanycaseofitsletters)in" + game.path() +
                         ";startkeldoraninthegame'sownfolder,ornameit:keldoranFOLDER";
  expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
  EXPECT_NE(words.find(expected), std::string::npos) << words;
}

// What the program writes of a name is safe on a terminal: a typed PC letter
// in the locale's encoding, not as a raw byte (0x9B would be an 8-bit CSI), a
// folder's control bytes escaped, not sent, its line feed and carriage return
// too, which would forge a line of the program's own, in the folder argument
// and in a failure's words.
TEST_F(GameFolderE2eTest, NamesOnStandardErrorReachTheTerminalEscaped) {
  WriteGame(game, "SAVEGAME.DBS", "EQUIPLIS.DAT");
  {
    PtyTerminal t(In(game.path()));
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send("\xc2\xa2X\r");  // the cent sign, the PC's letter 0x9B
    ASSERT_TRUE(t.WaitForText(23, 29, "Character Not Found!!!"));
    t.Send("\r");
    EXPECT_EQ(t.WaitExit(), 0);
    EXPECT_EQ(t.Row(24).find("keldoran: '\u00a2X' is not in SAVEGAME.DBS."), 0u) << t.Row(24);
    EXPECT_EQ(t.Received().find('\x9b'), std::string::npos);
  }
  const std::pair<const char*, const char*> folders[] = {
      {"g\x1b]0;pwned\x07x", "g\\033]0;pwned\\007x"},
      {"x\nkeldoran: savegame.dbs saved.\r", "x\\012keldoran: savegame.dbs saved.\\015"},
  };
  for (auto [name, shown] : folders) {
    SCOPED_TRACE(shown);
    const std::string line = "keldoran: " + game.File(shown) + ": No such file or directory";
    PtyTerminal t(In(game.path(), {game.File(name)}));
    EXPECT_EQ(t.WaitExit(), 2);
    EXPECT_EQ(t.Received(), line + "\r\n");
    EXPECT_EQ(RunWithoutTerminal(game.path(), {game.File(name)}).err, line + "\n");
  }
  // The folder searched in vain, named in the advice after the failure.
  const std::string odd = game.File("dark\nkeldoran: savegame.dbs saved.\rsav");
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  PtyTerminal t(In(odd));
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("TAVISH\r");
  EXPECT_EQ(t.WaitExit(), 2);
  const std::string& sent = t.Received();
  EXPECT_NE(sent.find(" in " + game.File("dark\\012keldoran: savegame.dbs saved.\\015sav") + "; start keldoran"),
            std::string::npos) << sent;
  EXPECT_EQ(sent.find("\nkeldoran: savegame.dbs saved."), std::string::npos);
  EXPECT_EQ(sent.find("\rsav"), std::string::npos);
}

}  // namespace
}  // namespace keldoran::testing
