// The real binary's command line: help, version, a refused argument and a
// folder that is none, all answered without a terminal and without touching
// the game's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "program/version.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"

namespace keldoran::testing {
namespace {

TEST(UnixProgramE2eTest, HelpVersionAndRefusedArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* outStart;  // what standard output starts with; null: nothing
    const char* errText;   // standard error, whole; null: nothing
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: keldoran [--] [FOLDER]\n", nullptr},
      {{"-h"}, 0, "Usage: keldoran [--] [FOLDER]\n", nullptr},
      {{"--version", "--help"}, 0, "keldoran " KELDORAN_VERSION "\n", nullptr},
      {{"--", "--help"}, 2, nullptr, "keldoran: --help: No such file or directory\n"},
      {{"--version"}, 0, "keldoran " KELDORAN_VERSION "\n", nullptr},
      {{"-V"}, 0, "keldoran " KELDORAN_VERSION "\n", nullptr},
      {{"--bogus"}, 2, nullptr, "keldoran: unknown argument '--bogus'; try 'keldoran --help'.\n"},
      {{"savegame.dbs/x"}, 2, nullptr, "keldoran: savegame.dbs/x: Not a directory\n"},
      {{"--help", "-x"}, 2, nullptr, "keldoran: unknown argument '-x'; try 'keldoran --help'.\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder(false);
    folder.Write("savegame.dbs", std::string("TAVISH"));
    folder.Write("equiplis.dat", std::string("NONE\r\n"));
    struct stat before {};
    stat(folder.File("savegame.dbs").c_str(), &before);

    Captured run = RunWithoutTerminal(folder.path(), c.arguments);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_EQ(run.status, c.status);
    if (c.outStart != nullptr) {
      EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.errText != nullptr ? c.errText : "");
    struct stat after {};
    stat(folder.File("savegame.dbs").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

TEST(UnixProgramE2eTest, TheHelpNamesTheFilesTheKeysTheStatusesAndTheManual) {
  ScratchFolder folder(false);
  std::string help = RunWithoutTerminal(folder.path(), {"--help"}).out;
  for (const char* part : {"FOLDER", "savegame.dbs", "equiplis.dat", "SAVEGAME.DBS", "Insert", "Tab", "End", "Ctrl+Left", "Exit status",
                           "255", "man keldoran"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Both keys that leave a character say that its unsaved changes are dropped.
  EXPECT_NE(help.find("Enter;\n                      unsaved changes are dropped)"), std::string::npos) << help;
  EXPECT_NE(help.find("leave the editor (unsaved changes are dropped)"), std::string::npos) << help;
  // Fits a terminal of 80 columns.
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace keldoran::testing
