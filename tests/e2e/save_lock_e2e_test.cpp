// One save at a time, through the real binary: two editors on one folder, a
// lock that another program keeps, and a game that puts a new save file in
// the old one's place while an editor saves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e/save_session.h"

namespace keldoran::testing {
namespace {

class SaveLockE2eTest : public SaveSessionTest {};

// Two editors on the same folder. The first makes a backup that takes six
// seconds, holding the lock; the second's Insert waits for it (its own wait
// would have ended at three), then finds what the first saved.
TEST_F(SaveLockE2eTest, TwoEditorsSaveOneAtATime) {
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
      {"the first is killed during its copy: it leaves nothing, the second saves",
       2,
       [&](PtyTerminal& first, PtyTerminal& second) {
         first.Signal(SIGKILL);
         first.WaitExit(3000);
         EXPECT_TRUE(SaveEnded(second, 15000));
         return Leave(second);
       },
       0, 128 + SIGKILL, [&] { return WithSkillUp(image.bytes, 2, 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSave();
    PtyTerminal first(SlowCopy(6000));
    const int firstRun = runs;
    PtyTerminal second(Options(false));
    OpenEditor(first);
    OpenEditor(second);
    Step(first, 1, 1);
    Step(second, c.member, 2);
    Insert(first);
    ASSERT_TRUE(WaitForCall(firstRun, "copy_file_range"));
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
    EXPECT_EQ(Entries(), (std::vector<std::string>{"equiplis.dat", "savegame.dbs", "savegame.dbs.bak"}));
  }
}

// Any program that can read the save can keep a lock on it: Insert waits
// behind "SAVING" for ten seconds, then gives up with 033, nothing written.
// A lock of any kind that another program takes on the whole file, as most
// programs lock: flock, lockf (fcntl's lock of the process), and fcntl's lock
// of an open file description.
TEST_F(SaveLockE2eTest, ALockHeldByAnotherProgramEndsTheWaitWith033) {
  struct Case {
    const char* name;
    std::function<bool(int fd)> lock;
  };
  const Case cases[] = {
      {"flock", [](int fd) { return flock(fd, LOCK_EX) == 0; }},
      {"lockf", [](int fd) { return lockf(fd, F_LOCK, 0) == 0; }},
      {"an open file description's lock", [](int fd) {
         struct flock whole {};
         whole.l_type = F_WRLCK;
         whole.l_whence = SEEK_SET;
         return fcntl(fd, F_OFD_SETLK, &whole) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int holder = ::open(folder.File("savegame.dbs").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(c.lock(holder));
    PtyTerminal t(Options(false));
    OpenEditor(t);
    Step(t, 1, 1);
    const auto start = std::chrono::steady_clock::now();
    Insert(t);
    EXPECT_EQ(t.WaitExit(20000), 33);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(holder);
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 15.0);
    EXPECT_NE(Words(t).find("Runtime error 033 at 0014:0012."), std::string::npos) << Words(t);
    EXPECT_NE(Words(t).find("keldoran: savegame.dbs: another program holds a lock on it"), std::string::npos)
        << Words(t);
    EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
    EXPECT_FALSE(Exists("savegame.dbs.bak"));
  }
}

// Where the file system refuses one kind of lock (some network and shared
// ones), the other serves; where it refuses both, nothing is written and the
// words say why and what to do.
TEST_F(SaveLockE2eTest, WhereTheFileSystemRefusesALockTheOtherServes) {
  struct Case {
    const char* name;
    const char* fault;
    int status;
  };
  const Case cases[] = {
      {"flock refused", "KELDORAN_FAULT=flock:1:ENOLCK", 0},
      {"fcntl refused", "KELDORAN_FAULT=fcntl:1:EOPNOTSUPP", 0},
      {"both refused", "KELDORAN_FAULT=flock:1:ENOLCK,fcntl:1:ENOLCK", ENOLCK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSave();
    PtyTerminal t(Shimmed({"KELDORAN_FAULT_FAST_WAIT=1", c.fault}));
    OpenEditor(t);
    StepAndSave(t);
    if (c.status == 0) {
      EXPECT_EQ(Leave(t), 0) << Words(t);
      EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
      continue;
    }
    EXPECT_EQ(t.WaitExit(), c.status);
    EXPECT_NE(Flat(t).find("nothing was written: the file system that holds savegame.dbs refuses locks; copy the "
                           "game's folder to a local disk"),
              std::string::npos)
        << Words(t);
    EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
    EXPECT_FALSE(Exists("savegame.dbs.bak"));
  }
}

// The game (or another editor) renames a copy that already holds this save's
// new record over the save while its record is being synced: that is a save,
// and the run goes on from the new bytes, so that its next save is no 116.
TEST_F(SaveLockE2eTest, ACopyThatHoldsTheNewRecordCountsAsSaved) {
  PtyTerminal t(Shimmed({"KELDORAN_FAULT_FAST_WAIT=1", "KELDORAN_FAULT_SLOW_SYNC=1500"}));
  OpenEditor(t);
  Step(t, 1, 1);
  Insert(t);
  ASSERT_TRUE(WaitForCall(runs, "fsync savegame.dbs"));
  folder.Write("savegame.dbs.new", WithSkillUp(image.bytes, 1));
  ASSERT_EQ(std::rename(folder.File("savegame.dbs.new").c_str(), folder.File("savegame.dbs").c_str()), 0);
  ASSERT_TRUE(SaveEnded(t));
  ASSERT_FALSE(t.Exited()) << Words(t);
  Step(t, 1, 1);
  Insert(t);
  ASSERT_TRUE(SaveEnded(t));
  EXPECT_EQ(Leave(t), 0) << Words(t);
  EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 2));
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
}

// The game saves by putting a new file in the save's place. Whenever that
// happens, during an editor's wait or while its record is being written (a
// slow disk, through the shim), and whatever a second editor saves
// meanwhile: every save that ends with status 0 has its bytes in the file
// that the name holds at the end; otherwise it ends with 116.
TEST_F(SaveLockE2eTest, NoAcknowledgedSaveIsLost) {
  auto replaceByRename = [&] {
    folder.Write("savegame.dbs.new", image.bytes);
    ASSERT_EQ(std::rename(folder.File("savegame.dbs.new").c_str(), folder.File("savegame.dbs").c_str()), 0);
  };
  struct Case {
    const char* name;
    bool duringTheWrite;  // else during the wait, before it
    int secondMember;     // the second editor's member, 0 for no second editor
    int firstStatus;
    std::function<Bytes()> saved;
  };
  const Case cases[] = {
      {"during the wait", false, 0, 0, [&] { return WithSkillUp(image.bytes, 1); }},
      {"during the write, a second editor saving another member", true, 2, 0,
       [&] { return WithSkillUp(WithSkillUp(image.bytes, 1), 2, 2); }},
      {"during the write, a second editor saving the same member", true, 1, 116,
       [&] { return WithSkillUp(image.bytes, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSave();
    PtyTerminal first(c.duringTheWrite ? Shimmed({"KELDORAN_FAULT_FAST_WAIT=1", "KELDORAN_FAULT_SLOW_WRITE=3000"})
                                       : Options(false));
    const int firstRun = runs;
    OpenEditor(first);
    Step(first, 1, 1);
    std::unique_ptr<PtyTerminal> second;
    if (c.secondMember != 0) {
      second = std::make_unique<PtyTerminal>(Options());
      OpenEditor(*second);
      Step(*second, c.secondMember, 2);
    }
    Insert(first);
    if (c.duringTheWrite) {
      ASSERT_TRUE(WaitForCall(firstRun, "pwrite savegame.dbs"));
    } else {
      first.Settle(500);
    }
    replaceByRename();
    if (second) {
      // Its save takes no time (no wait, no lock to wait for), so that "SAVING"
      // may come and go in one read: End, taken after the save, tells the end.
      second->Send("\x1b[2~");
      EXPECT_EQ(Leave(*second), 0);
    }
    if (c.firstStatus == 0) {
      EXPECT_TRUE(SaveEnded(first, 15000));
      EXPECT_EQ(Leave(first), 0);
    } else {
      EXPECT_EQ(first.WaitExit(15000), c.firstStatus);
      EXPECT_NE(Words(first).find("Runtime error 116 at 0014:000C."), std::string::npos) << Words(first);
    }
    EXPECT_EQ(folder.Read("savegame.dbs"), c.saved());
  }
}

// Root edits a save in a folder that the save's owner controls. While Insert
// waits for the lock that the owner holds, the owner puts a link to a file
// only root may read in the save's place, then lets go: the lock taken is on
// the save, whose name now names another file, so the save starts again on
// what the name holds, and the other file's bytes are never copied anywhere.
TEST_F(SaveLockE2eTest, AFileSwappedInWhileInsertWaitsIsNeverCopied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to edit as root a save in a folder another user controls";
  ScratchFolder rootOnly(false);
  ASSERT_EQ(chmod(rootOnly.path().c_str(), 0700), 0);
  const Bytes secret(image.bytes.size(), 'S');
  rootOnly.Write("secret", secret);
  ASSERT_EQ(chmod(rootOnly.File("secret").c_str(), 0644), 0);
  ASSERT_EQ(chown(folder.path().c_str(), 4242, 4242), 0);
  ASSERT_EQ(chown(folder.File("savegame.dbs").c_str(), 4242, 4242), 0);
  folder.Write("the real save", image.bytes);

  const int holder = ::open(folder.File("savegame.dbs").c_str(), O_RDONLY | O_CLOEXEC);  // the owner's lock
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  PtyTerminal t(Options(false));
  OpenEditor(t);
  Step(t, 1, 1);
  Insert(t);
  t.Settle(300);
  ASSERT_EQ(symlink(rootOnly.File("secret").c_str(), folder.File("link").c_str()), 0);
  ASSERT_EQ(std::rename(folder.File("link").c_str(), folder.File("savegame.dbs").c_str()), 0);
  ::close(holder);
  const int status = t.WaitExit(15000);
  std::rename(folder.File("the real save").c_str(), folder.File("savegame.dbs").c_str());
  EXPECT_EQ(status, 116) << Words(t);
  if (Exists("savegame.dbs.bak")) {
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  }
  for (const std::string& name : Entries()) EXPECT_NE(folder.Read(name), secret) << name;
  EXPECT_EQ(rootOnly.Read("secret"), secret);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
}
}  // namespace
}  // namespace keldoran::testing
