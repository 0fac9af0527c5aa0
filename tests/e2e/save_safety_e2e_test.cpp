// The safety net of the save path, through the real binary: the backup, files
// that are not regular files, a save file changed under the editor, and a
// long search that still ends at once when asked to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SaveSafetyE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = sample::MakeSaveFile(sample::Options{});
    folder.Write("savegame.dbs", image.bytes);
    folder.Write("equiplis.dat", sample::MakeItemList());
  }
  PtyOptions Options(bool fastWait = true) const {
    PtyOptions options;
    options.folder = folder.path();
    if (fastWait) {
      options.environment = {std::string("LD_PRELOAD=") + KELDORAN_FAULT_SHIM, "KELDORAN_FAULT_FAST_WAIT=1",
                             "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    return options;
  }
  static void OpenEditor(PtyTerminal& t) {
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }));
  }
  // One step up of the first member's last skill, then Insert; waits for the save.
  static void StepAndSave(PtyTerminal& t) {
    t.Send("\x1b[6~");
    ASSERT_TRUE(t.WaitFor([&] { return t.Colour(77, 19) == 12; }));
    std::string before = t.Text(19, 77, 79);
    t.Send("\x1b[C");
    ASSERT_TRUE(t.WaitFor([&] { return t.Text(19, 77, 79) != before; }));
    t.Send("\x1b[2~");
    t.Settle(50);
    ASSERT_TRUE(t.WaitFor([&] { return t.Exited() || t.Text(23, 36, 41) == "      "; }, 8000));
  }
  static int Leave(PtyTerminal& t) {
    t.Send("\x1b[F");
    t.WaitForText(20, 50, "Thank You..");
    t.Send("\r");
    return t.WaitExit();
  }
  Bytes WithSkillUp(Bytes bytes, int steps) const {
    bytes[static_cast<std::size_t>(image.nameOffset) + 409] += static_cast<std::uint8_t>(steps);
    return bytes;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder.File(name)); }
  std::string Words(const PtyTerminal& t) const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += t.Row(row) + "\n";
    return all;
  }

  ScratchFolder folder{false};
  sample::SaveImage image;
};

TEST_F(SaveSafetyE2eTest, TheFirstSaveOfARunMakesTheBackup) {
  // A run that saves nothing makes none.
  {
    PtyTerminal t(Options());
    OpenEditor(t);
    EXPECT_EQ(Leave(t), 0);
  }
  EXPECT_FALSE(Exists("savegame.dbs.bak"));

  // The first save copies the file as it was; the second leaves the backup alone.
  ASSERT_EQ(chmod(folder.File("savegame.dbs").c_str(), 0640), 0);
  {
    PtyTerminal t(Options());
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
    StepAndSave(t);
    EXPECT_EQ(Leave(t), 0);
  }
  EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 2));
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  struct stat info {};
  ASSERT_EQ(stat(folder.File("savegame.dbs.bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A second run replaces the older backup, also a temporary file that a run
  // killed during its copy left behind, without following it where it points.
  folder.Write("elsewhere", std::string("not to be touched"));
  ASSERT_EQ(symlink("elsewhere", folder.File("savegame.dbs.bak.tmp").c_str()), 0);
  {
    PtyTerminal t(Options());
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(Leave(t), 0);
  }
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), WithSkillUp(image.bytes, 2));
  EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 3));
  EXPECT_FALSE(Exists("savegame.dbs.bak.tmp"));
  Bytes untouched = folder.Read("elsewhere");
  EXPECT_EQ(std::string(untouched.begin(), untouched.end()), "not to be touched");
}

// The backup is made during the 3-second wait, which it does not lengthen.
TEST_F(SaveSafetyE2eTest, TheBackupTakesNoExtraTime) {
  PtyTerminal t(Options(false));
  OpenEditor(t);
  t.Send("\x1b[2~");
  ASSERT_TRUE(t.WaitForText(23, 36, "SAVING"));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(t.WaitForText(23, 36, "      ", 8000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(seconds, 2.8);
  EXPECT_LT(seconds, 3.5);
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  EXPECT_EQ(Leave(t), 0);
}

// Without the right to create a file in the folder there is no backup, and
// then nothing is written to the save file.
TEST_F(SaveSafetyE2eTest, NoBackupNoSave) {
  if (geteuid() == 0) GTEST_SKIP() << "root may create files in a read-only folder";
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  PtyTerminal t(Options());
  OpenEditor(t);
  StepAndSave(t);
  EXPECT_EQ(t.WaitExit(), 5);
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  EXPECT_NE(Words(t).find("Runtime error 005 at 0016:0007."), std::string::npos) << Words(t);
}

// What is not a regular file is refused at its first open, before any read,
// without waiting on it, also through a symbolic link.
TEST_F(SaveSafetyE2eTest, FilesThatAreNotRegularFilesAreRefused) {
  struct Case {
    const char* file;
    const char* kind;
    std::function<bool(const std::string&)> make;
  };
  auto fifo = [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; };
  auto device = [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; };
  auto socketFile = [](const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;  // left open
  };
  auto linkToFifo = [](const std::string& path) {
    return mkfifo((path + ".fifo").c_str(), 0644) == 0 && symlink((path + ".fifo").c_str(), path.c_str()) == 0;
  };
  const Case cases[] = {
      {"savegame.dbs", "FIFO", fifo},           {"equiplis.dat", "FIFO", fifo},
      {"savegame.dbs", "/dev/zero", device},    {"equiplis.dat", "/dev/zero", device},
      {"savegame.dbs", "socket", socketFile},   {"equiplis.dat", "socket", socketFile},
      {"savegame.dbs", "link to a FIFO", linkToFifo}, {"equiplis.dat", "link to a FIFO", linkToFifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as a " + c.kind);
    ScratchFolder here(false);
    here.Write("savegame.dbs", image.bytes);
    here.Write("equiplis.dat", sample::MakeItemList());
    std::remove(here.File(c.file).c_str());
    ASSERT_TRUE(c.make(here.File(c.file)));
    PtyOptions options;
    options.folder = here.path();
    PtyTerminal t(options);
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send("TAVISH\r");
    int status = t.WaitExit(3000);
    if (status < 0) {
      t.Signal(SIGTERM);  // it would block: it must still end at once
      status = t.WaitExit(100);
    }
    EXPECT_EQ(status, 5);
    const std::string where = std::string(c.file) == "savegame.dbs" ? "0010:0001" : "0013:0001";
    EXPECT_NE(Words(t).find("Runtime error 005 at " + where + "."), std::string::npos) << Words(t);
    EXPECT_NE(Words(t).find(std::string("keldoran: ") + c.file + ": not a regular file"), std::string::npos);
  }
}

// A long search ends at once on SIGTERM.
TEST_F(SaveSafetyE2eTest, ALongSearchEndsAtOnceOnSigterm) {
  ASSERT_EQ(truncate(folder.File("savegame.dbs").c_str(), off_t{64} << 30), 0);  // 64 GiB, sparse
  PtyOptions options;
  options.folder = folder.path();
  PtyTerminal t(options);
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("NOBODY\r");
  ASSERT_TRUE(t.WaitForText(23, 35, "PLEASE WAIT"));
  t.Settle(200);
  ASSERT_FALSE(t.Exited());
  auto start = std::chrono::steady_clock::now();
  t.Signal(SIGTERM);
  EXPECT_EQ(t.WaitExit(2000), 128 + SIGTERM);
  using Ms = std::chrono::duration<double, std::milli>;
  EXPECT_LT(Ms(std::chrono::steady_clock::now() - start).count(), 500.0);
}

// A save file that the game rewrote meanwhile, so that the character's name
// is no longer at its place, is not written.
TEST_F(SaveSafetyE2eTest, ASaveFileChangedUnderTheEditorIsNotWritten) {
  struct Case {
    const char* name;
    std::function<Bytes(Bytes)> change;
    bool written;
  };
  const Case cases[] = {
      {"moved by a byte", [](Bytes b) { b.insert(b.begin(), 'x'); return b; }, false},
      {"cut short", [this](Bytes b) { b.resize(static_cast<std::size_t>(image.nameOffset) + 3); return b; }, false},
      {"other bytes changed", [this](Bytes b) { b[static_cast<std::size_t>(image.nameOffset) + 100] ^= 0xFF; return b; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
    PtyTerminal t(Options());
    OpenEditor(t);
    const Bytes rewritten = c.change(image.bytes);
    // Written as the game writes it: a new file put in the old one's place.
    folder.Write("savegame.dbs.new", rewritten);
    ASSERT_EQ(std::rename(folder.File("savegame.dbs.new").c_str(), folder.File("savegame.dbs").c_str()), 0);
    StepAndSave(t);
    if (c.written) {
      EXPECT_EQ(Leave(t), 0);
      Bytes expected = rewritten;
      const auto at = static_cast<std::size_t>(image.nameOffset);
      std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(at), 584, expected.begin() + static_cast<std::ptrdiff_t>(at));
      expected[at + 409] += 1;
      EXPECT_EQ(folder.Read("savegame.dbs"), expected);
    } else {
      EXPECT_EQ(t.WaitExit(), 116);
      EXPECT_EQ(folder.Read("savegame.dbs"), rewritten);
      EXPECT_NE(Words(t).find("Runtime error 116 at 0014:000C."), std::string::npos) << Words(t);
      EXPECT_NE(Words(t).find("keldoran: savegame.dbs: the file changed since it was read (saving the"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace keldoran::testing
