// The party as text through the real binary, with no terminal: --show and
// --export.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fields/field_table.h"
#include "tests/e2e/command_run.h"
#include "tests/e2e/save_session.h"

namespace keldoran::testing {
namespace {

class PartyTextE2eTest : public SaveSessionTest {
 protected:
  Captured Run(std::vector<std::string> arguments, std::string input = "",
               std::vector<std::string> environment = {"LANG=C.UTF-8"}, const std::string& where = "") const {
    CommandOptions options;
    options.folder = where.empty() ? folder.path() : where;
    options.arguments = std::move(arguments);
    options.input = std::move(input);
    options.environment = std::move(environment);
    return RunCommand(options);
  }
  // Member k's (from 1) byte at a record offset, in the sample as made.
  int Byte(std::size_t offset, int member = 1) const {
    return image.bytes[static_cast<std::size_t>(image.nameOffset) + 584 * static_cast<std::size_t>(member - 1) + offset];
  }
  void Reset() {
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
  }
};

// The options' own wrong arguments: status 2, one line, nothing touched.
TEST_F(PartyTextE2eTest, WrongArgumentsOfTheOptions) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--show"}, "keldoran: --show needs a NAME; try 'keldoran --help'."},
      {{"--show", "TAVISH", "--export", "TAVISH"}, "keldoran: one of --show and --export only; try 'keldoran --help'."},
      {{"--show", "TAVISH", "a", "b"}, "keldoran: one folder only, not also 'b'; try 'keldoran --help'."},
  };
  for (const auto& [arguments, line] : cases) {
    SCOPED_TRACE(line);
    Captured run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line + "\n");
  }
  // --option=VALUE as well as --option VALUE.
  EXPECT_EQ(Run({"--show=TAVISH"}).out, Run({"--show", "TAVISH"}).out);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"equiplis.dat", "savegame.dbs"}));
}

// --show on the game's folder, on a save file of any name and on the
// backup; it reads without a lock, needs no terminal, and writes nothing.
TEST_F(PartyTextE2eTest, ShowReadsAFolderASaveFileOrTheBackup) {
  ScratchFolder elsewhere(false);
  const Captured here = Run({"--show", "TAVISH"});
  ASSERT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.err, "");
  EXPECT_EQ(here.out.rfind("Member 1: TAVISH, record at offset 4096\n   1  Name:          TAVISH\n"
                           "   2  Gender:        ", 0), 0u) << here.out;
  EXPECT_NE(here.out.find("\nMember 5: ZEPH, record at offset 6432\n"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = here.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
    EXPECT_LE(end - start, 80u) << here.out.substr(start, end - start);
  }
  EXPECT_EQ(lines, 5u * 90 + 4);
  const int item = Byte(record::ItemNumber(1)) | Byte(record::ItemNumber(1) + 1) << 8;
  char slot[64];
  std::snprintf(slot, sizeof slot, "\n  36  1]             %3d  ", item);
  EXPECT_NE(here.out.find(slot), std::string::npos) << slot;
  // The folder named from elsewhere, a save file by its path, no terminal
  // at all (no TERM, or one with no entry), and a lock held meanwhile.
  const int holder = ::open(folder.File("savegame.dbs").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Run({"--show", "TAVISH", folder.path()}, "", {"TERM="}, elsewhere.path()).out, here.out);
  EXPECT_EQ(Run({"--show", "TAVISH", folder.File("savegame.dbs")}, "", {"TERM=no-such-terminal"}, elsewhere.path()).out,
            here.out);
  ::close(holder);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  // The backup, a save ago: the one changed line is all that diff finds.
  const int str = Byte(record::kAttributes);
  Bytes saved = image.bytes;
  saved[static_cast<std::size_t>(image.nameOffset) + record::kAttributes] = static_cast<std::uint8_t>(str == 18 ? 17 : 18);
  folder.Write("savegame.dbs.bak", image.bytes);
  folder.Write("savegame.dbs", saved);
  EXPECT_EQ(Run({"--show", "TAVISH", "savegame.dbs.bak"}).out, here.out);
  CommandOptions shell;
  shell.folder = folder.path();
  shell.launcher = "bash";
  shell.binary = "-c";
  shell.arguments = {"diff <(\"$0\" --show TAVISH) <(\"$0\" --show TAVISH savegame.dbs.bak)", KeldoranBinary()};
  const Captured diff = RunCommand(shell);
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "17c17\n<   16  STR:           " + std::to_string(str == 18 ? 17 : 18) + "\n---\n>   16  STR:           " +
                          std::to_string(str) + "\n");
  const Captured exported = Run({"--export", "TAVISH", "savegame.dbs.bak"});
  EXPECT_NE(exported.out.find("\"save\": \"savegame.dbs.bak\""), std::string::npos);
}

// Names and item names in the PC's characters are shown as the screen shows
// them, in the locale's encoding, their control bytes escaped; the name to
// look for is typed in the locale's encoding too. Without the item list the
// items have no names.
TEST_F(PartyTextE2eTest, ShowConvertsThePcsCharactersForTheLocale) {
  sample::Options options;
  options.members = {{"\x8eRIK", 3}, {"\x9b" "AX", 2}};
  image = sample::MakeSaveFile(options);
  const std::size_t slot = static_cast<std::size_t>(image.nameOffset) + record::ItemNumber(1);
  image.bytes[slot] = 1;
  image.bytes[slot + 1] = 0;
  folder.Write("savegame.dbs", image.bytes);
  std::string items = sample::MakeItemList();
  items.replace(items.find("\r\n") + 2, 0, "\x9b" "CENT\x1b[31m\x01");
  folder.Write("equiplis.dat", items);
  struct Case {
    std::string lang;
    std::string name;
    std::string member1;
    std::string item;
  };
  const Case cases[] = {
      {"C.UTF-8", "\u00c4RIK", "   1  Name:          \u00c4RIK\n", "  36  1]               1  \u00a2CENT\u2190[31m\u263a"},
      {"C", "\x8eRIK", "   1  Name:          \\x8eRIK\n", "  36  1]               1  \\x9bCENT\\033[31m\\001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Captured run = Run({"--show", c.name}, "", {"LANG=" + c.lang, "LC_ALL=", "LC_CTYPE="});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Member 1: RIK, record at offset 4096\n" + c.member1), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.item), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find("\x9b" "AX"), std::string::npos);
  }
  // A character the game's names cannot hold is a wrong argument.
  Captured refused = Run({"--show", "\u20acRIK"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "keldoran: '\u20acRIK' holds a character that the game's names cannot hold\n");
  std::remove(folder.File("equiplis.dat").c_str());
  Captured bare = Run({"--show", "\u00c4RIK"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_NE(bare.out.find("\n  36  1]               1\n"), std::string::npos);
  EXPECT_EQ(bare.err, "keldoran: no equiplis.dat (in any case of its letters) in " + folder.path() +
                          "; the items have no names\n");
}

// The editor takes a save file of any name as its argument: that file is
// edited, in its folder, and its backup is its name plus .bak.
TEST_F(PartyTextE2eTest, TheEditorEditsASaveFileNamedOnTheCommandLine) {
  ScratchFolder elsewhere(false);
  folder.Write("mycopy.dbs", image.bytes);
  const Bytes other = WithSkillUp(image.bytes, 5, 3);
  folder.Write("savegame.dbs", other);
  PtyOptions options = Options();
  options.folder = elsewhere.path();
  options.arguments = {folder.File("mycopy.dbs")};
  PtyTerminal t(options);
  OpenEditor(t);
  StepAndSave(t);
  EXPECT_EQ(Leave(t), 0);
  EXPECT_EQ(folder.Read("mycopy.dbs"), WithSkillUp(image.bytes, 1));
  EXPECT_EQ(folder.Read("mycopy.dbs.bak"), image.bytes);
  EXPECT_EQ(folder.Read("savegame.dbs"), other);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
}

}  // namespace
}  // namespace keldoran::testing
