// The safety net of the save path, through the real binary: the backup, its
// owner and bits, two editors at once, files that are not regular files, a
// save file changed under the editor, signals during a save, a crash, and a
// long search that still ends at once when asked to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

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
  // The real waits, with each copy into the backup made slower by the shim.
  PtyOptions SlowCopy(int ms) const {
    PtyOptions options;
    options.folder = folder.path();
    options.environment = {std::string("LD_PRELOAD=") + KELDORAN_FAULT_SHIM,
                           "KELDORAN_FAULT_SLOW_COPY=" + std::to_string(ms), "ASAN_OPTIONS=verify_asan_link_order=0"};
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
  // Member 2 (through the chooser) or the first, its last skill up by steps.
  static void Step(PtyTerminal& t, int member, int steps) {
    if (member == 2) {
      t.Send("\t");
      ASSERT_TRUE(t.WaitFor([&] { return t.Blink(8, 18); }));
      t.Send("\x1b[B");
      ASSERT_TRUE(t.WaitFor([&] { return t.Blink(8, 19); }));
      t.Send("\r");
      ASSERT_TRUE(t.WaitForText(1, 13, "MIRELLE"));
    }
    t.Send("\x1b[6~");
    ASSERT_TRUE(t.WaitFor([&] { return t.Colour(77, 19) == 12; }));
    for (int k = 0; k < steps; ++k) {
      std::string before = t.Text(19, 77, 79);
      t.Send("\x1b[C");
      ASSERT_TRUE(t.WaitFor([&] { return t.Text(19, 77, 79) != before; }));
    }
  }
  static void Insert(PtyTerminal& t) {
    t.Send("\x1b[2~");
    ASSERT_TRUE(t.WaitForText(23, 36, "SAVING"));
  }
  static bool SaveEnded(PtyTerminal& t, int ms = 10000) {
    return t.WaitFor([&] { return t.Exited() || t.Text(23, 36, 41) == "      "; }, ms);
  }
  static int Leave(PtyTerminal& t) {
    t.Send("\x1b[F");
    t.WaitForText(20, 50, "Thank You..");
    t.Send("\r");
    return t.WaitExit();
  }
  Bytes WithSkillUp(Bytes bytes, int steps, int member = 1) const {
    bytes[static_cast<std::size_t>(image.nameOffset) + 584 * static_cast<std::size_t>(member - 1) + 409] +=
        static_cast<std::uint8_t>(steps);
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

// The backup is made during the 3-second wait, which it does not lengthen: a
// copy that takes 1.5 seconds still ends the wait at 3. The wait is timed from
// the Insert sent (before the program's own start of it) to its end seen
// (after it), so the lower bound holds however late the test looks; the upper
// one leaves a loaded machine more than a second, and still fails a copy
// made before or after the wait, which would end it at 4.5 at the earliest.
TEST_F(SaveSafetyE2eTest, TheBackupTakesNoExtraTime) {
  PtyTerminal t(SlowCopy(1500));
  OpenEditor(t);
  auto start = std::chrono::steady_clock::now();
  Insert(t);
  ASSERT_TRUE(t.WaitForText(23, 36, "      ", 10000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 3.0);
  EXPECT_LT(seconds, 4.3);
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  EXPECT_EQ(Leave(t), 0);
}

// The backup grants nobody more than the save does: never setuid, setgid or
// sticky; a save of another user's, edited by root, keeps its owner and group
// in the backup; edited by a third user, who cannot give the copy away, the
// copy is that user's, without the rights of the save's group.
TEST_F(SaveSafetyE2eTest, TheBackupHasTheSavesOwnerAndNoSpecialBits) {
  struct Case {
    const char* name;
    bool otherUser;  // owned by 4242:4243, which no account needs to exist for
    bool thirdUser;  // the editor run as 4244:4244
    mode_t mode;
    mode_t expected;
  };
  const Case cases[] = {
      {"own, setuid", false, false, 04755, 0755},
      {"own, setgid and sticky", false, false, 03770, 0770},
      {"another user's, setuid", true, false, 04755, 0755},
      {"another user's, private", true, false, 0600, 0600},
      {"another user's, edited by a third", true, true, 06666, 0606},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherUser && geteuid() != 0) {
      skipped = true;
      continue;
    }
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
    const std::string save = folder.File("savegame.dbs");
    if (c.otherUser) {
      ASSERT_EQ(chown(save.c_str(), 4242, 4243), 0);
    }
    ASSERT_EQ(chmod(save.c_str(), c.mode), 0);
    struct stat saveInfo {};
    ASSERT_EQ(stat(save.c_str(), &saveInfo), 0);
    PtyOptions options = Options();
    if (c.thirdUser) {
      ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
      options.shellCommand = "exec setpriv --reuid=4244 --regid=4244 --clear-groups \"$0\"";
    }
    {
      PtyTerminal t(options);
      OpenEditor(t);
      StepAndSave(t);
      EXPECT_EQ(Leave(t), 0);
    }
    struct stat info {};
    ASSERT_EQ(stat(folder.File("savegame.dbs.bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
    if (c.thirdUser) {
      EXPECT_EQ(info.st_uid, 4244u);
      EXPECT_EQ(info.st_gid, 4244u);
    } else if (c.otherUser) {
      EXPECT_EQ(info.st_uid, 4242u);
      EXPECT_EQ(info.st_gid, 4243u);
    } else {
      EXPECT_EQ(info.st_uid, geteuid());
      EXPECT_EQ(info.st_gid, saveInfo.st_gid);
    }
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  }
  if (skipped) GTEST_SKIP() << "the rows with another user's save need root, to give the file away";
}

// Two editors on the same folder. The first makes a backup that takes six
// seconds, holding the lock; the second's Insert waits for it (its own wait
// would have ended at three), then finds what the first saved.
TEST_F(SaveSafetyE2eTest, TwoEditorsSaveOneAtATime) {
  struct Case {
    const char* name;
    int member;  // the second editor's
    // From the moment the second has pressed Insert; returns its exit status.
    std::function<int(PtyTerminal& first, PtyTerminal& second)> then;
    int secondStatus;
    int firstStatus;
    std::function<Bytes()> saved;
    bool secondBackup;  // the backup is the second's, made after the first saved
  };
  auto stillWaiting = [](PtyTerminal& second) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    second.Settle(100);
    EXPECT_EQ(second.Text(23, 36, 41), "SAVING");
  };
  const Case cases[] = {
      {"the same member: the second finds the first's save",
       1,
       [&](PtyTerminal&, PtyTerminal& second) {
         stillWaiting(second);
         int status = second.WaitExit(15000);
         EXPECT_NE(Words(second).find("Runtime error 116 at 0014:000C."), std::string::npos) << Words(second);
         return status;
       },
       116, 0, [&] { return WithSkillUp(image.bytes, 1); }, false},
      {"another member: both saves stand",
       2,
       [&](PtyTerminal&, PtyTerminal& second) {
         stillWaiting(second);
         EXPECT_TRUE(SaveEnded(second, 15000));
         return Leave(second);
       },
       0, 0, [&] { return WithSkillUp(WithSkillUp(image.bytes, 1), 2, 2); }, true},
      {"the second breaks off its wait",
       2,
       [&](PtyTerminal&, PtyTerminal& second) {
         second.Settle(500);
         second.Send("\x1c");
         return second.WaitExit(3000);
       },
       255, 0, [&] { return WithSkillUp(image.bytes, 1); }, false},
      {"the second is ended during its wait",
       2,
       [&](PtyTerminal&, PtyTerminal& second) {
         second.Settle(500);
         second.Signal(SIGTERM);
         return second.WaitExit(3000);
       },
       128 + SIGTERM, 0, [&] { return WithSkillUp(image.bytes, 1); }, false},
      {"the first is killed during its copy: the second removes what it left",
       2,
       [&](PtyTerminal& first, PtyTerminal& second) {
         EXPECT_TRUE(Exists("savegame.dbs.bak.tmp"));
         first.Signal(SIGKILL);
         first.WaitExit(3000);
         EXPECT_TRUE(SaveEnded(second, 15000));
         return Leave(second);
       },
       0, 128 + SIGKILL, [&] { return WithSkillUp(image.bytes, 2, 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
    PtyTerminal first(SlowCopy(6000));
    PtyTerminal second(Options(false));
    OpenEditor(first);
    OpenEditor(second);
    Step(first, 1, 1);
    Step(second, c.member, 2);
    Insert(first);
    ASSERT_TRUE(first.WaitFor([&] { return Exists("savegame.dbs.bak.tmp"); }, 3000));
    Insert(second);
    EXPECT_EQ(c.then(first, second), c.secondStatus);
    if (c.firstStatus == 0) {
      EXPECT_TRUE(SaveEnded(first, 15000));
      EXPECT_EQ(Leave(first), 0);
    } else {
      EXPECT_EQ(first.WaitExit(), c.firstStatus);
    }
    EXPECT_EQ(folder.Read("savegame.dbs"), c.saved());
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), c.secondBackup ? WithSkillUp(image.bytes, 1) : image.bytes);
    EXPECT_FALSE(Exists("savegame.dbs.bak.tmp"));
  }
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

// A limit on the size of the files the program may write (ulimit -f), here
// below the save's: the backup's copy fails as a call, reported as such, and
// the terminal is given back, rather than the limit's signal killing the
// program with the terminal left raw and the copy left behind.
TEST_F(SaveSafetyE2eTest, AFileSizeLimitFailsTheBackupWithAReport) {
  ASSERT_GT(image.bytes.size(), 4096u);
  PtyOptions options = Options();
  options.shellCommand = "ulimit -f 4 && exec \"$0\"";  // in blocks of 1024 bytes
  PtyTerminal t(options);
  OpenEditor(t);
  StepAndSave(t);
  EXPECT_EQ(t.WaitExit(), EFBIG);
  EXPECT_NE(Words(t).find("Runtime error 027 at 0016:0008."), std::string::npos) << Words(t);
  EXPECT_EQ(t.Modes().c_lflag, t.ModesAtStart().c_lflag);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
  EXPECT_FALSE(Exists("savegame.dbs.bak.tmp"));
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

// Before writing, the record's place is read again and compared, every byte
// of it as far as the file reached when it was read: a file that the game
// rewrote meanwhile is written only where it still holds those bytes.
TEST_F(SaveSafetyE2eTest, ASaveFileChangedUnderTheEditorIsNotWritten) {
  const auto at = static_cast<std::size_t>(image.nameOffset);
  // A file that ends inside the record's name: 1,000 zero bytes and TAVISH.
  Bytes endsInTheName(1000, 0);
  for (char c : std::string("TAVISH")) endsInTheName.push_back(static_cast<std::uint8_t>(c));
  struct Case {
    const char* name;
    Bytes initial;
    std::function<Bytes(Bytes)> change;  // the file as the game writes it, once the editor has read it
    bool written;
  };
  const Case cases[] = {
      {"moved by a byte", image.bytes, [](Bytes b) { b.insert(b.begin(), 'x'); return b; }, false},
      {"cut short inside the record", image.bytes, [&](Bytes b) { b.resize(at + 300); return b; }, false},
      {"one other byte of the record changed", image.bytes, [&](Bytes b) { b[at + 100] ^= 0xFF; return b; }, false},
      {"the record's last byte changed", image.bytes, [&](Bytes b) { b[at + 583] ^= 0x01; return b; }, false},
      {"replaced whole, the record unchanged", image.bytes, [&](Bytes b) { b[at + 584] ^= 0xFF; b[0] ^= 1; return b; }, true},
      {"ending inside the name, unchanged", endsInTheName, [](Bytes b) { return b; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", c.initial);
    std::remove(folder.File("savegame.dbs.bak").c_str());
    PtyTerminal t(Options());
    OpenEditor(t);
    const Bytes rewritten = c.change(c.initial);
    // Written as the game writes it: a new file put in the old one's place.
    folder.Write("savegame.dbs.new", rewritten);
    ASSERT_EQ(std::rename(folder.File("savegame.dbs.new").c_str(), folder.File("savegame.dbs").c_str()), 0);
    StepAndSave(t);
    if (c.written) {
      EXPECT_EQ(Leave(t), 0);
      // Only what was read is written: the step of the last skill lies past
      // the end of the short file.
      Bytes expected = rewritten;
      if (c.initial.size() > at + 584) expected[at + 409] += 1;
      EXPECT_EQ(folder.Read("savegame.dbs"), expected);
    } else {
      EXPECT_EQ(t.WaitExit(), 116);
      EXPECT_EQ(folder.Read("savegame.dbs"), rewritten);
      EXPECT_NE(Words(t).find("Runtime error 116 at 0014:000C."), std::string::npos) << Words(t);
      EXPECT_NE(Words(t).find("keldoran: savegame.dbs: the file changed since it was read (saving the"),
                std::string::npos);
      // The backup is made only for a save that can go ahead.
      EXPECT_FALSE(Exists("savegame.dbs.bak"));
    }
  }
}

// A request to end that arrives during a long backup still leaves the save
// file as it was (the backup may stand), and the program ends as that signal
// ends it; the interrupt key keeps its way: it is noticed at the next console
// write, after the record is written.
TEST_F(SaveSafetyE2eTest, NoSaveAfterATerminationSignal) {
  struct Case {
    const char* name;
    std::function<void(PtyTerminal&)> during;
    int status;
    bool written;
  };
  const Case cases[] = {
      {"SIGTERM", [](PtyTerminal& t) { t.Signal(SIGTERM); }, 128 + SIGTERM, false},
      {"SIGHUP", [](PtyTerminal& t) { t.Signal(SIGHUP); }, 128 + SIGHUP, false},
      {"the interrupt key", [](PtyTerminal& t) { t.Send("\x1c"); }, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", image.bytes);
    // The copy takes longer than the whole wait: without a look at the
    // signal after it, the record would follow at once.
    PtyTerminal t(SlowCopy(4000));
    OpenEditor(t);
    Step(t, 1, 1);
    Insert(t);
    ASSERT_TRUE(t.WaitFor([&] { return Exists("savegame.dbs.bak.tmp"); }, 3000));
    t.Settle(500);
    c.during(t);
    EXPECT_EQ(t.WaitExit(8000), c.status);
    EXPECT_EQ(folder.Read("savegame.dbs"), c.written ? WithSkillUp(image.bytes, 1) : image.bytes);
  }
}

// A crash gives the terminal back: the modes it had, and the end of what the
// start asked of it (here xterm's Alt mode put back); the crash is still the
// signal's, for the shell and for a core dump.
TEST_F(SaveSafetyE2eTest, ACrashGivesTheTerminalBack) {
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    SCOPED_TRACE(strsignal(signal));
    PtyTerminal t(Options());
    OpenEditor(t);
    const termios before = t.ModesAtStart();
    ASSERT_NE(t.Modes().c_lflag, before.c_lflag);  // the program's own modes meanwhile
    t.Signal(signal);
    EXPECT_EQ(t.WaitExit(), 128 + signal);
    const termios after = t.Modes();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
    EXPECT_NE(t.Received().find("\x1b[?1036r"), std::string::npos);  // sent by nothing but the end
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  }
}

}  // namespace
}  // namespace keldoran::testing
