#include "failure/io_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "savedata/file_ops.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"

namespace keldoran {
namespace {

TEST(IoCheckTest, SystemErrorsMapOntoReportCodes) {
#ifdef _WIN32
  // Windows reports the DOS codes; a full disk is 101.
  const std::pair<int, int> cases[] = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {112, 101}, {39, 101}, {32, 32}, {1000, 255}};
#else
  const std::pair<int, int> cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},  {EPERM, 5}, {EROFS, 5},
      {EISDIR, 5},   {ENOSPC, 101}, {EDQUOT, 101}, {EIO, EIO},   {EBADF, EBADF},
  };
#endif
  for (auto [error, code] : cases) EXPECT_EQ(ReportCode(error), code) << error;
  // The program's own failures have the same codes on every system.
  EXPECT_EQ(ReportCode(kErrorNotRegularFile), 5);
  EXPECT_EQ(ReportCode(kErrorFileChanged), 116);
  EXPECT_EQ(ReportCode(kErrorLocked), 33);
}

// A failure's words of one line. The system's own words differ on Windows;
// there the test looks at the rest.
void ExpectWords(const std::vector<std::string>& lines, const std::string& expected) {
  ASSERT_EQ(lines.size(), 1u);
  const std::string& words = lines[0];
#ifdef _WIN32
  const std::size_t head = expected.find(": ", 10) + 2;
  const std::size_t tail = expected.rfind(" (");
  EXPECT_EQ(words.substr(0, head), expected.substr(0, head));
  EXPECT_EQ(words.substr(words.rfind(" (")), expected.substr(tail));
#else
  EXPECT_EQ(words, expected);
#endif
}

TEST(IoCheckTest, EveryCallSiteHasItsOwnLocationAndWords) {
  std::size_t count = 0;
  const CallSiteInfo* sites = CallSites(&count);
  std::set<std::uint32_t> locations;
  for (std::size_t i = 0; i < count; ++i) {
    IoFailure failure{2, sites[i].site, ENOENT};
    failure.path = "some.file";
    EXPECT_TRUE(locations.insert(failure.Location()).second) << FormatRuntimeError(failure);
    EXPECT_EQ(FindCallSite(sites[i].site), &sites[i]);
    ExpectWords(DescribeFailure(failure),
                std::string("keldoran: some.file: No such file or directory (") + sites[i].doing + ")");
  }
  EXPECT_EQ(locations.size(), count);
}

// The rows of the manual's table of locations, one macro call a row
// (".LOC 0016:0008 \"temporary copy\" \"making the backup\" copy_file_range
// \"ReadFile, WriteFile\""): the location, what the program was doing, the
// call and Windows' call ("-" for none), tab-separated. The file is the
// manual's own word for what a failure there names.
std::set<std::string> ManualLocationRows(std::istream& manual) {
  std::set<std::string> rows;
  for (std::string line; std::getline(manual, line);) {
    if (line.rfind(".LOC ", 0) != 0) continue;
    // The macro's arguments as groff splits them: at blanks, a quoted one whole.
    std::vector<std::string> arguments;
    for (std::size_t at = 4; at < line.size();) {
      if (line[at] == ' ') {
        ++at;
      } else if (line[at] == '"') {
        const std::size_t end = std::min(line.find('"', at + 1), line.size());
        arguments.push_back(line.substr(at + 1, end - at - 1));
        at = end + 1;
      } else {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        arguments.push_back(line.substr(at, end - at));
        at = end;
      }
    }
    arguments.resize(5);
    rows.insert(arguments[0] + "\t" + arguments[2] + "\t" + arguments[3] + "\t" + arguments[4]);
  }
  return rows;
}

// The manual's table of locations is the code's table, row for row.
TEST(IoCheckTest, TheManualListsEveryCallSite) {
  std::ifstream manual(KELDORAN_MANUAL);
  ASSERT_TRUE(manual) << KELDORAN_MANUAL;
  const std::set<std::string> rows = ManualLocationRows(manual);
  std::size_t count = 0;
  const CallSiteInfo* sites = CallSites(&count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string location = FormatRuntimeError(IoFailure{2, sites[i].site, ENOENT}).substr(21, 9);
    const std::string windows = sites[i].windowsCall != nullptr ? sites[i].windowsCall : "-";
    const std::string row = location + "\t" + sites[i].doing + "\t" + sites[i].call + "\t" + windows;
    EXPECT_EQ(rows.count(row), 1u) << "the manual lacks " << row;
  }
  EXPECT_EQ(rows.size(), count) << "the manual has rows the code has not";
}

TEST(IoCheckTest, TheReportAndTheLineInWords) {
  struct Case {
    IoFailure failure;
    const char* report;
    const char* words;
  };
  const Case cases[] = {
      {{2, {Activity::kSearch, Call::kOpen}, ENOENT, {}, "savegame.dbs"},
       "Runtime error 002 at 0010:0001.",
       "keldoran: savegame.dbs: No such file or directory (searching for the name)"},
      {{2, {Activity::kItemList, Call::kOpen}, ENOENT, {}, "equiplis.dat"},
       "Runtime error 002 at 0013:0001.",
       "keldoran: equiplis.dat: No such file or directory (reading the item list)"},
      {{101, {Activity::kSave, Call::kWrite}, 0, {}, "savegame.dbs"},
       "Runtime error 101 at 0014:0004.",
       "keldoran: savegame.dbs: the write stored fewer bytes than asked, or the disk is full (saving the character)"},
      {{101, {Activity::kSave, Call::kWrite}, ENOSPC, {}, "savegame.dbs"},
       "Runtime error 101 at 0014:0004.",
       "keldoran: savegame.dbs: the write stored fewer bytes than asked, or the disk is full (saving the character)"},
      {{5, {Activity::kScreen, Call::kWrite}, EIO, {}, "terminal"},
       "Runtime error 005 at 0001:0004.",
       "keldoran: terminal: Input/output error (writing to the screen)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRuntimeError(c.failure), c.report);
    ExpectWords(DescribeFailure(c.failure), c.words);
  }
}

// The words name the file that the failing call touched, the candidates of
// a name that several entries match ignoring case, and what is left.
TEST(IoCheckTest, TheWordsNameWhatTheCallTouched) {
  IoFailure several{2, {Activity::kSearch, Call::kOpen}, ENOENT, {"SAVEGAME.DBS", "SaveGame.Dbs"}};
  several.path = "savegame.dbs";
  const std::vector<std::string> words = DescribeFailure(several);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1], "keldoran: these match savegame.dbs ignoring case: SAVEGAME.DBS, SaveGame.Dbs");
  IoFailure locked{33, {Activity::kSave, Call::kLockWait}, kErrorLocked};
  locked.path = "SAVEGAME.DBS";
  locked.note = "nothing was written";
  EXPECT_EQ(DescribeFailure(locked),
            (std::vector<std::string>{"keldoran: SAVEGAME.DBS: another program holds a lock on it (saving the character)",
                                      "keldoran: nothing was written"}));
  EXPECT_EQ(DescribeFailure(IoFailure{5, {Activity::kBackup, Call::kCopy}, kErrorNotRegularFile}),
            std::vector<std::string>{"keldoran: file: not a regular file (making the backup)"});
}

// Each operation reports its own activity, whichever call of it fails.
TEST(IoCheckTest, AnOpenFileReportsTheActivityItWasOpenedFor) {
  testing::ScratchFolder folder;
  folder.Write("data", std::string("abc"));
  testing::FaultyFiles files;
  files.FailOn(testing::Op::Read, 1, EIO);
  try {
    OpenFile file(files, "data", false, Activity::kRoster);
    std::uint8_t byte;
    file.Read(&byte, 1, 0);
    FAIL() << "the read did not fail";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, EIO);
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(failure.site, (CallSite{Activity::kRoster, Call::kRead}));
    EXPECT_EQ(failure.path, "data");
  }
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_NO_THROW(CheckIo(0, CallSite{Activity::kSave, Call::kSync}, "x"));
}

}  // namespace
}  // namespace keldoran
