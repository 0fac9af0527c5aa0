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
    bool temporaryLeft;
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
    outcome.temporaryLeft = std::filesystem::exists(folder.File(save + ".bak.tmp"));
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
  ASSERT_GT(sites.size(), 30u);
  if (capitals) {
    std::erase_if(sites, [](const Site& site) {
      const bool tryOfTheName = site.call == "stat" && (site.file == "savegame.dbs" || site.file == "equiplis.dat");
      return !tryOfTheName && site.call != "opendir" && site.call != "readdir" && site.call != "closedir";
    });
    ASSERT_EQ(sites.size(), 8u);
  }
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
    // listing after it was read.
    const bool harmless =
        error == errors.end() || (site.call == "close" && site.file == ".") || site.call == "closedir";
    if (harmless) {
      EXPECT_EQ(outcome.status, 0) << outcome.screen;
      EXPECT_EQ(outcome.save, saved);
      EXPECT_EQ(outcome.backup, image.bytes);
      continue;
    }
    const int code = MapErrno(error->second);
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

INSTANTIATE_TEST_SUITE_P(Faults, FaultE2eTest, ::testing::Values("EIO", "ENOSPC", "EACCES", "EINTR", "short"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace keldoran::testing
