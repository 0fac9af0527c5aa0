// The safety net of the save path, through the real binary: files that are
// not regular files, a save file changed under the editor, signals during a
// save, a crash, and a long search that still ends at once when asked to.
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
#include <functional>

#include "tests/e2e/save_session.h"

namespace keldoran::testing {
namespace {

class SaveSafetyE2eTest : public SaveSessionTest {};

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
      // Sent by another process, not by the system for a write past a limit.
      {"SIGXFSZ", [](PtyTerminal& t) { t.Signal(SIGXFSZ); }, 128 + SIGXFSZ, false},
      {"the interrupt key", [](PtyTerminal& t) { t.Send("\x1c"); }, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", image.bytes);
    // The copy takes longer than the whole wait: without a look at the
    // signal after it, the record would follow at once.
    PtyTerminal t(SlowCopy(4000));
    const int run = runs;
    OpenEditor(t);
    Step(t, 1, 1);
    Insert(t);
    ASSERT_TRUE(WaitForCall(run, "copy_file_range"));
    t.Settle(500);
    c.during(t);
    EXPECT_EQ(t.WaitExit(8000), c.status);
    EXPECT_EQ(folder.Read("savegame.dbs"), c.written ? WithSkillUp(image.bytes, 1) : image.bytes);
  }
}

// Another program on the terminal can leave its file description (the
// shell's, shared) non-blocking: a terminal that then falls behind is waited
// for, as through a blocking one, and the session goes on and saves; the
// description keeps its flags.
TEST_F(SaveSafetyE2eTest, ANonBlockingTerminalThatFallsBehindIsWaitedFor) {
  PtyTerminal t(Options());
  OpenEditor(t);
  t.SetNonBlocking(true);
  // Each new size repaints the whole editor; nothing is read meanwhile, so
  // the terminal's output fills up and the program's writes find it full.
  for (int i = 0; i < 200; ++i) {
    t.ResizePty(25 + i % 2, 80 + i % 2);
    usleep(2000);
  }
  EXPECT_EQ(t.AwaitExit(500), -1) << "ended while the terminal was behind";
  t.ResizePty(25, 80);
  StepAndSave(t);  // which reads again
  EXPECT_EQ(Leave(t), 0);
  EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
  EXPECT_TRUE(t.NonBlocking());
}

// A crash gives the terminal back: the modes it had, and the end of what the
// start asked of it (here xterm's Alt mode put back); the crash is still the
// signal's, for the shell and for a core dump.
TEST_F(SaveSafetyE2eTest, ACrashGivesTheTerminalBack) {
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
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

// A sync of the record that fails (a disk's I/O error) puts the old bytes
// back, synced; where that fails too, the words say that the record may be
// old, new or half written and that the backup holds the save as it was.
TEST_F(SaveSafetyE2eTest, AFailedSyncPutsTheOldRecordBackOrSaysWhatIsNotKnown) {
  struct Case {
    const char* name;
    const char* fault;  // the third sync of a first save is the record's (the backup's and its folder's first)
    const char* words;
  };
  const Case cases[] = {
      {"put back", "KELDORAN_FAULT=fsync:3:EIO",
       "keldoran: nothing was written: the character's record in savegame.dbs is as before this save"},
      {"putting back fails too", "KELDORAN_FAULT=fsync:3:EIO,fsync:4:EIO",
       "keldoran: the character's record in savegame.dbs may be old, new or half written on the disk; "
       "savegame.dbs.bak holds the save as it was before this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSave();
    PtyTerminal t(Shimmed({"KELDORAN_FAULT_FAST_WAIT=1", c.fault}));
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(t.WaitExit(), 5);
    EXPECT_NE(Words(t).find("Runtime error 005 at 0014:0005."), std::string::npos) << Words(t);
    EXPECT_NE(Flat(t).find(c.words), std::string::npos) << Words(t);
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
    if (std::string(c.name) == "put back") {
      EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
    }
  }
}

}  // namespace
}  // namespace keldoran::testing
