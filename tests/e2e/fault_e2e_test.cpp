// Every file call of a whole session, made to fail on purpose in the real
// binary (a preloaded shim): the report and the exit status follow the error
// mapping, the save file holds exactly its old bytes or exactly the new
// record, the backup is whole or the old one, and the terminal is given back.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "failure/io_check.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One call of the session, by kind and by how many of its kind came before.
struct Site {
  std::string call;
  std::string file;
  int nth;
  int phase;  // each look at savegame.dbs or equiplis.dat before opening it starts one
};

// A whole session's call sites, by phase (each look at a file by its name
// starts one): the search, the item list, the party, the first member; the
// save's open and lock; the look that the name still names the locked file,
// where its links lead, the record's place read back and the backup from that
// descriptor (the copy's bits looked at once set); the look
// again before the write, the record read again, written and synced; the look
// after the write, and the lock's file closed.
const std::vector<std::string> kExpectedSites = {
    "1 stat savegame.dbs", "1 open savegame.dbs", "1 fstat savegame.dbs", "1 pread savegame.dbs",
    "1 close savegame.dbs",
    "2 stat equiplis.dat", "2 open equiplis.dat", "2 fstat equiplis.dat", "2 pread equiplis.dat",
    "2 close equiplis.dat",
    "3 stat savegame.dbs", "3 open savegame.dbs", "3 fstat savegame.dbs", "3 fstat savegame.dbs",
    "3 pread savegame.dbs", "3 close savegame.dbs",
    "4 stat savegame.dbs", "4 open savegame.dbs", "4 fstat savegame.dbs", "4 pread savegame.dbs",
    "4 close savegame.dbs",
    "5 stat savegame.dbs", "5 open savegame.dbs", "5 fstat savegame.dbs", "5 flock savegame.dbs",
    "5 fcntl savegame.dbs", "5 fstat savegame.dbs",
    "6 stat savegame.dbs", "6 lstat savegame.dbs", "6 pread savegame.dbs", "6 fstat savegame.dbs", "6 fstat savegame.dbs",
    "6 fgetxattr savegame.dbs", "6 open (nameless)", "6 fstat (nameless)", "6 fstat (nameless)",
    "6 fchmod (nameless)", "6 fstat (nameless)", "6 fstat (nameless)", "6 fremovexattr (nameless)",
    "6 lseek savegame.dbs",
    "6 lseek savegame.dbs", "6 copy_file_range (nameless)", "6 ftruncate (nameless)", "6 fsync (nameless)",
    "6 linkat savegame.dbs.bak.*", "6 close (nameless)", "6 rename savegame.dbs.bak.*", "6 open .", "6 fsync .",
    "6 close .", "6 fstat savegame.dbs",
    "7 stat savegame.dbs", "7 pread savegame.dbs", "7 pwrite savegame.dbs", "7 fsync savegame.dbs",
    "7 fstat savegame.dbs",
    "8 stat savegame.dbs", "8 close savegame.dbs",
};

// With the files in capitals: the try of each name itself, then the folder's listing.
const std::vector<std::string> kExpectedLookUpSites = {
    "1 stat savegame.dbs", "1 opendir .", "1 readdir .", "1 closedir .",
    "2 stat equiplis.dat", "2 opendir .", "2 readdir .", "2 closedir .",
};

class FaultE2eTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image = sample::MakeSaveFile(sample::Options{});
    saved = image.bytes;
    saved[static_cast<std::size_t>(image.nameOffset) + 409] += 1;  // the last skill, one up
  }

  // A fresh folder, and the session run in it with the shim's settings.
  struct Outcome {
    int status;
    std::string screen;
    Bytes save, backup;
    bool temporaryLeft;  // a file named as the backup's temporary copies are
    bool modesRestored;
  };
  // With capitals, the files are found by the folder's listing.
  Outcome Session(const std::vector<std::string>& environment, bool capitals = false) {
    ScratchFolder folder(false);
    const std::string save = capitals ? "SAVEGAME.DBS" : "savegame.dbs";
    folder.Write(save, image.bytes);
    folder.Write(capitals ? "EQUIPLIS.DAT" : "equiplis.dat", sample::MakeItemList());
    folder.Write(save + ".bak", oldBackup);
    PtyOptions options;
    options.folder = folder.path();
    options.environment = environment;
    options.environment.push_back(std::string("LD_PRELOAD=") + KELDORAN_FAULT_SHIM);
    options.environment.push_back("KELDORAN_FAULT_FAST_WAIT=1");
    options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    Outcome outcome{};
    {
      PtyTerminal t(options);
      auto step = [&](const std::function<bool()>& ready) { return t.WaitFor([&] { return t.Exited() || ready(); }); };
      if (step([&] { return t.Text(21, 5, 12) == "----->: "; }) && !t.Exited()) {
        t.Send("TAVISH\r");
        step([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; });
      }
      if (!t.Exited()) {
        t.Send("\x1b[6~");
        step([&] { return t.Colour(77, 19) == 12; });
        t.Send("\x1b[C");
        step([&] { return t.Text(19, 77, 79) != " 99" && t.Text(19, 77, 79) != "   "; });
        t.Send("\x1b[2~");
        t.Settle(100);
        step([&] { return t.Text(23, 36, 41) == "      "; });
      }
      if (!t.Exited()) {
        t.Send("\x1b[F");
        step([&] { return t.Text(20, 50, 60) == "Thank You.."; });
        t.Send("\r");
      }
      outcome.status = t.WaitExit();
      for (int row = 1; row <= 25; ++row) outcome.screen += t.Row(row) + "\n";
      termios now = t.Modes();
      outcome.modesRestored = now.c_lflag == t.ModesAtStart().c_lflag && now.c_iflag == t.ModesAtStart().c_iflag;
    }
    outcome.save = folder.Read(save);
    outcome.backup = folder.Read(save + ".bak");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename().string().rfind(save + ".bak.", 0) == 0) outcome.temporaryLeft = true;
    }
    return outcome;
  }

  // The calls of a clean session, as the shim counts them.
  std::vector<Site> Record(bool capitals = false) {
    std::string name = "keldoran-fault-";
    name += std::to_string(getpid());
    std::string log = (std::filesystem::temp_directory_path() / name).string();
    std::remove(log.c_str());
    Outcome clean = Session({"KELDORAN_FAULT_LOG=" + log}, capitals);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.save, saved);
    EXPECT_EQ(clean.backup, image.bytes);
    std::ifstream in(log);
    std::vector<Site> sites;
    std::map<std::string, int> counts;
    // Within a phase each call is a call site of its own, but for the reads
    // and copies of a loop, where the first stands for the others.
    std::map<std::string, int> inPhase;
    std::map<std::string, bool> seen;
    int phase = 0;
    for (std::string call, file; in >> call >> file;) {
      if (call == "stat" && (file == "savegame.dbs" || file == "equiplis.dat")) ++phase;
      int nth = ++counts[call];
      std::string key = std::to_string(phase) + " " + call + " " + file;
      if (call != "pread" && call != "copy_file_range" && call != "readdir") {
        const int occurrence = ++inPhase[key];
        key += ' ';
        key += std::to_string(occurrence);
      }
      if (seen[key]) continue;
      seen[key] = true;
      sites.push_back({call, file, nth, phase});
    }
    std::remove(log.c_str());
    return sites;
  }

  void EveryCallSiteOf(bool capitals);

  sample::SaveImage image;
  Bytes saved;
  const std::string oldBackup = "an older backup";
};

// With the files in capitals, the calls that find them: the try of the name
// itself and the folder's listing (the later calls are those of the same code).
TEST_P(FaultE2eTest, EveryCallSite) { EveryCallSiteOf(false); }
TEST_P(FaultE2eTest, EveryCallSiteThatFindsAFileInCapitals) { EveryCallSiteOf(true); }

void FaultE2eTest::EveryCallSiteOf(bool capitals) {
  const std::string fault = GetParam();
  std::vector<Site> sites = Record(capitals);
  if (capitals) {
    std::erase_if(sites, [](const Site& site) {
      const bool tryOfTheName = site.call == "stat" && (site.file == "savegame.dbs" || site.file == "equiplis.dat");
      return !tryOfTheName && site.call != "opendir" && site.call != "readdir" && site.call != "closedir";
    });
  }
  // The list is also fixed here, so that a call that disappears, or moves,
  // fails instead of dropping out of the table unseen.
  std::vector<std::string> recorded;
  for (const Site& site : sites) recorded.push_back(std::to_string(site.phase) + " " + site.call + " " + site.file);
  ASSERT_EQ(recorded, capitals ? kExpectedLookUpSites : kExpectedSites);
  const Bytes oldBackupBytes(oldBackup.begin(), oldBackup.end());
  const std::map<std::string, int> errors = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}};
  for (const Site& site : sites) {
    const bool counts = site.call == "pread" || site.call == "pwrite" || site.call == "copy_file_range";
    if (fault == "short" && !counts) continue;
    SCOPED_TRACE("phase " + std::to_string(site.phase) + ": " + site.call + " #" + std::to_string(site.nth) + " on " +
                 site.file + ", " + fault);
    Outcome outcome =
        Session({"KELDORAN_FAULT=" + site.call + ":" + std::to_string(site.nth) + ":" + fault}, capitals);

    // Never a partial file, never a partial backup, never a stray temporary file.
    EXPECT_TRUE(outcome.save == image.bytes || outcome.save == saved);
    EXPECT_TRUE(outcome.backup == oldBackupBytes || outcome.backup == image.bytes);
    EXPECT_FALSE(outcome.temporaryLeft);
    EXPECT_TRUE(outcome.modesRestored);

    auto error = errors.find(fault);
    // A call cut short by a signal is made again; a short count is made up.
    // The folder's descriptor is closed unchecked, after its sync, and its
    // listing after it was read. A lock refused with EACCES is one that
    // another holds: it is waited for, and then taken.
    const bool harmless = error == errors.end() || (site.call == "close" && site.file == ".") ||
                          site.call == "closedir" || (site.call == "fcntl" && fault == "EACCES");
    if (harmless) {
      EXPECT_EQ(outcome.status, 0) << outcome.screen;
      EXPECT_EQ(outcome.save, saved);
      EXPECT_EQ(outcome.backup, image.bytes);
      continue;
    }
    const int code = ReportCode(error->second);
    EXPECT_EQ(outcome.status, code) << outcome.screen;
    char report[32];
    std::snprintf(report, sizeof report, "Runtime error %03d at ", code);
    EXPECT_NE(outcome.screen.find(report), std::string::npos) << outcome.screen;
    // The record is written only after the backup is whole; what failed
    // after the record was written keeps the whole new record.
    if (outcome.save == saved) {
      EXPECT_EQ(outcome.backup, image.bytes);
    }
  }
}

// Where the kernel cannot copy between the two files, the backup is copied by
// reads and writes instead, the path of systems without copy_file_range.
TEST_F(FaultE2eTest, ABackupTheKernelCannotCopyIsReadAndWritten) {
  Outcome outcome = Session({"KELDORAN_FAULT=copy_file_range:1:EXDEV"});
  EXPECT_EQ(outcome.status, 0) << outcome.screen;
  EXPECT_EQ(outcome.save, saved);
  EXPECT_EQ(outcome.backup, image.bytes);
  EXPECT_FALSE(outcome.temporaryLeft);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultE2eTest, ::testing::Values("EIO", "ENOSPC", "EACCES", "EINTR", "short"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace keldoran::testing
