// Writing a character back: in place, byte for byte, guarded by what was read
// there, in a fixed order of file calls, and against a file put in the save's
// place meanwhile.
#include "savedata/save_write.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "editor/screen_progress.h"
#include "savedata/backup.h"
#include "savedata/platform.h"
#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/memory_files.h"
#include "tests/support/save_folder_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"
#include "tools/sample.h"

namespace keldoran {
namespace {

using testing::FaultyFiles;
using testing::Op;
using testing::ToBytes;
using Bytes = std::vector<std::uint8_t>;

class SaveWriteTest : public testing::SaveFolderTest {};

TEST_F(SaveWriteTest, ReadAndWriteWithoutAnEditLeaveTheFileByteIdentical) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  for (int k = 0; k < 5; ++k) {
    CharacterRecord r;
    RecordSnapshot seen;
    std::int64_t offset = image.nameOffset + 584 * k;
    ReadCharacter(files, offset, r, &seen);
    WriteCharacter(progress, files, offset, r, seen);
  }
  EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
  // Each save waits the three seconds, less what its lock and looks took.
  ASSERT_EQ(device.delays.size(), 5u);
  for (int delay : device.delays) {
    EXPECT_LE(delay, 3000);
    EXPECT_GE(delay, 2900);
  }
  EXPECT_EQ(ops.Calls(Op::Sync), 5);
}

TEST_F(SaveWriteTest, AWriteChangesOnlyTheRecordAtItsOffset) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord r;
  RecordSnapshot seen;
  std::int64_t offset = image.nameOffset + 584 * 2;
  ReadCharacter(files, offset, r, &seen);
  SetI32(r, record::kGold, 123456);
  WriteCharacter(progress, files, offset, r, seen);
  Bytes expected = image.bytes;
  std::copy(r.bytes.begin(), r.bytes.end(), expected.begin() + offset);
  EXPECT_EQ(folder.Read(kSaveFileName), expected);
  // "SAVING" showed during the wait and is blanked afterwards.
  EXPECT_EQ(testing::RowText(console.screen, 23, 36, 41), "      ");
  EXPECT_EQ(console.screen.At(36, 23).attribute, 0);
}

TEST_F(SaveWriteTest, ARecordCutShortByTheEndOfTheFileIsReadAndWrittenOnlyInside) {
  Bytes bytes(1000, 'z');
  std::copy_n("TAIL", 4, bytes.begin() + 900);
  folder.Write(kSaveFileName, bytes);
  CharacterRecord r;
  r.bytes.fill(0xEE);
  RecordSnapshot seen;
  ReadCharacter(files, 900, r, &seen);
  EXPECT_EQ(r.bytes[0], 'T');
  EXPECT_EQ(r.bytes[99], 'z');
  EXPECT_EQ(r.bytes[100], 0xEE);  // the rest keeps what the buffer held
  r.bytes[8] = 'O';
  WriteCharacter(progress, files, 900, r, seen);
  Bytes after = folder.Read(kSaveFileName);
  ASSERT_EQ(after.size(), 1000u);
  bytes[908] = 'O';
  EXPECT_EQ(after, bytes);
}

TEST_F(SaveWriteTest, AShortWriteReports101AndLeavesTheFileAsItWas) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, image.nameOffset, r, &seen);
  std::fill(r.bytes.begin() + record::kNameLength, r.bytes.end(), 0x55);
  ops.ShortWrite(1, 100);
  EXPECT_EQ(testing::FailureCode([&] { WriteCharacter(progress, files, image.nameOffset, r, seen); }), 101);
  EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
  EXPECT_EQ(testing::RowText(console.screen, 23, 36, 41), "SAVING");
  EXPECT_EQ(ops.openFiles(), 0);
}

TEST_F(SaveWriteTest, FailedOperationsReportTheirCodes) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord r;
  r.bytes.fill(0x5A);
  std::copy_n(image.bytes.begin() + image.nameOffset, record::kNameLength, r.bytes.begin());  // the same character
  RecordSnapshot read;
  std::copy_n(image.bytes.begin() + image.nameOffset, kRecordSize, read.bytes.begin());
  read.count = kRecordSize;
  Bytes written = image.bytes;
  std::copy(r.bytes.begin(), r.bytes.end(), written.begin() + image.nameOffset);
  struct Case {
    Op op;
    int error;
    int code;
  };
#ifdef _WIN32
  // The system's own codes: disk full (112, 39), a device error (31), access denied, too many open files.
  const Case cases[] = {{Op::Write, 112, 101}, {Op::Write, 39, 101}, {Op::Write, 31, 31}, {Op::Open, 5, 5},
                        {Op::Open, 4, 4},      {Op::Lock, 31, 31},  {Op::Read, 31, 31},  {Op::Sync, 31, 31},
                        {Op::Close, 31, 31}};
#else
  const Case cases[] = {{Op::Write, ENOSPC, 101}, {Op::Write, EDQUOT, 101}, {Op::Write, EIO, 5},
                        {Op::Open, EACCES, 5},    {Op::Open, EMFILE, 4},    {Op::Lock, ENOLCK, ENOLCK},
                        {Op::Read, EIO, 5},       {Op::Sync, EIO, 5},       {Op::Close, EIO, 5}};
#endif
  for (Case c : cases) {
    SCOPED_TRACE(c.error);
    folder.Write(kSaveFileName, image.bytes);
    FaultyFiles faulty;
    GameFiles game(faulty);
    faulty.FailOn(c.op, 1, c.error);
    RecordSnapshot seen = read;
    const IoFailure failure = testing::FailureOf([&] { WriteCharacter(progress, game, image.nameOffset, r, seen); });
    EXPECT_EQ(failure.code, c.code);
    // A failure before or during the write or its sync leaves the old record,
    // and says so; one after it, the whole new one.
    bool afterTheWrite = c.op == Op::Close;
    EXPECT_EQ(folder.Read(kSaveFileName), afterTheWrite ? written : image.bytes);
    EXPECT_EQ(failure.note, afterTheWrite ? "the character's record in savegame.dbs is new"
                            : c.op == Op::Lock && c.code != 31
                                ? "nothing was written: the file system that holds savegame.dbs refuses locks; copy "
                                  "the game's folder to a local disk, edit it there and copy it back"
                                : "nothing was written: the character's record in savegame.dbs is as before this save");
    EXPECT_EQ(faulty.openFiles(), 0);
  }
  FaultyFiles reading;
  GameFiles readingGame(reading);
  reading.FailOn(Op::Read, 2, EIO);
  EXPECT_THROW(FindCharacter(progress, readingGame, "NOBODY"), IoFailure);
  EXPECT_EQ(reading.openFiles(), 0);
}


// Each call of the backup names its own location: those on the save, for its
// backup (0015), those on the copy (0016), each a row of the table of call
// sites, whatever the save was opened for.
TEST_F(SaveWriteTest, EachCallOfTheBackupReportsItsOwnLocation) {
  struct Case {
    Op op;
    CallSite site;
  };
  const Case cases[] = {
      {Op::Size, {Activity::kBackupRead, Call::kSize}},
      {Op::Permissions, {Activity::kBackupRead, Call::kAccess}},
      {Op::NextData, {Activity::kBackupRead, Call::kExtents}},
      {Op::CreateTemporary, {Activity::kBackup, Call::kCreate}},
      {Op::SetOwner, {Activity::kBackup, Call::kChown}},
      {Op::SetBits, {Activity::kBackup, Call::kChmod}},
      {Op::SetAccess, {Activity::kBackup, Call::kAccess}},
      {Op::Copy, {Activity::kBackup, Call::kCopy}},
      {Op::SetSize, {Activity::kBackup, Call::kSetSize}},
      {Op::Sync, {Activity::kBackup, Call::kSync}},
#ifndef _WIN32
      {Op::Link, {Activity::kBackup, Call::kLink}},  // Windows gives the copy its name at once
#endif
      {Op::Close, {Activity::kBackup, Call::kClose}},
      {Op::Rename, {Activity::kBackup, Call::kRename}},
      {Op::SyncFolder, {Activity::kBackup, Call::kSyncFolder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    folder.Write(kSaveFileName, std::string("a save of a few bytes"));
    FaultyFiles faulty;
    faulty.FailOn(c.op, 1, EIO);
    const IoFailure failure = testing::FailureOf([&] {
      OpenFile save(faulty, kSaveFileName, true, Activity::kSave);
      MakeBackup(save, "savegame.dbs.bak");
    });
    EXPECT_EQ(failure.site, c.site);
    EXPECT_NE(FindCallSite(failure.site), nullptr);
    EXPECT_EQ(faulty.openFiles(), 0);
  }
}

#ifndef _WIN32
// The save's guard against a file put in the save's place (as the game
// saves: a new file renamed over the old one), through the file seam. (On
// Windows no open file can be replaced so.)
class SaveIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = sample::MakeSaveFile(sample::Options{});
    folder.Write(kSaveFileName, image.bytes);
    ReadCharacter(files, image.nameOffset, record, &seen);
    record.bytes[409] += 1;
    saved = image.bytes;
    saved[static_cast<std::size_t>(image.nameOffset) + 409] += 1;
  }
  // Puts a new file with these bytes in the save's place, keeping the old one
  // under another name to look at.
  void Replace(const Bytes& bytes) {
    folder.Write("replacement", bytes);
    std::filesystem::create_hard_link(kSaveFileName, "old" + std::to_string(++replaced));
    ASSERT_EQ(std::rename("replacement", kSaveFileName), 0);
  }

  testing::ScratchFolder folder;
  testing::ScriptedDevice device;
  Console console{device};
  ScreenProgress progress{console};
  FaultyFiles ops;
  GameFiles files{ops};
  sample::SaveImage image;
  CharacterRecord record;
  RecordSnapshot seen;
  Bytes saved;
  int replaced = 0;
};

// Each look at the name (after the lock, before the write, after it) that
// finds another file starts the save again on what the name holds: the record
// goes into the file the name holds at the end, where it still holds what was read.
TEST_F(SaveIdentityTest, AFileReplacedAtAnyLookIsSavedIntoAsWell) {
  for (int look = 1; look <= 3; ++look) {
    SCOPED_TRACE(look);
    folder.Write(kSaveFileName, image.bytes);
    FaultyFiles faulty;
    GameFiles game(faulty);
    faulty.before = [&](Op op, int nth) {
      if (op == Op::SameFile && nth == look) Replace(image.bytes);
    };
    RecordSnapshot guard = seen;
    WriteCharacter(progress, game, image.nameOffset, record, guard);
    EXPECT_EQ(folder.Read(kSaveFileName), saved);
    EXPECT_EQ(faulty.Calls(Op::Open), 2);  // once more, on the new file
    EXPECT_EQ(faulty.openFiles(), 0);
  }
}

// A new file whose record differs (the game changed this character) is not
// written: 116, also when the old one was written just before it came.
TEST_F(SaveIdentityTest, AReplacementWithAnotherRecordIsNotWritten) {
  Bytes changed = image.bytes;
  changed[static_cast<std::size_t>(image.nameOffset) + 100] ^= 0xFF;
  for (int look : {1, 3}) {
    SCOPED_TRACE(look);
    folder.Write(kSaveFileName, image.bytes);
    FaultyFiles faulty;
    GameFiles game(faulty);
    faulty.before = [&](Op op, int nth) {
      if (op == Op::SameFile && nth == look) Replace(changed);
    };
    RecordSnapshot guard = seen;
    EXPECT_EQ(testing::FailureCode([&] { WriteCharacter(progress, game, image.nameOffset, record, guard); }), 116);
    EXPECT_EQ(folder.Read(kSaveFileName), changed);
  }
}

// A name replaced at every look: the save gives up after a bound, with 116 at
// the look's own location, rather than chase new files for good.
TEST_F(SaveIdentityTest, ANameReplacedAgainAndAgainEndsTheSave) {
  ops.before = [&](Op op, int) {
    if (op == Op::SameFile) Replace(image.bytes);
  };
  const int opened = ops.Calls(Op::Open);
  try {
    WriteCharacter(progress, files, image.nameOffset, record, seen);
    FAIL() << "saved";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, 116);
    EXPECT_EQ(failure.site, (CallSite{Activity::kSave, Call::kIdentity}));
    EXPECT_EQ(failure.path, kSaveFileName);
  }
  EXPECT_EQ(ops.Calls(Op::Open) - opened, 8);
  EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
  EXPECT_EQ(ops.openFiles(), 0);
}

#endif

// A write or its sync refused part way puts the old bytes back and syncs
// them; the words say what the file holds: the old record, or, where the
// restore fails too, that it may be old, new or half written, and where the
// backup is.
TEST(SaveRestoreTest, AFailedWriteOrSyncSaysWhatTheFileHolds) {
  testing::ScratchFolder folder;
  testing::ScriptedDevice device;
  Console console{device};
  ScreenProgress progress{console};
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord record;
  RecordSnapshot seen;
  {
    FaultyFiles ops;
    GameFiles files(ops);
    ReadCharacter(files, image.nameOffset, record, &seen);
  }
  record.bytes[409] += 1;
  const std::string before = "nothing was written: the character's record in savegame.dbs is as before this save";
  const std::string notKnown =
      "the character's record in savegame.dbs may be old, new or half written on the disk; savegame.dbs.bak holds "
      "the save as it was before this run";
  struct Case {
    const char* name;
    int shortWrite;  // the write (from 1) that stores only 100 bytes, or 0
    int failedSync;  // the sync (from 1) that fails with EIO, or 0
    Call call;
    int code;
    const std::string& note;
  };
  const Case cases[] = {
      {"a short write, restored", 1, 0, Call::kWrite, 101, before},
      {"a short write, the restore's sync fails", 1, 1, Call::kWrite, 101, notKnown},
      {"the record's sync fails, restored", 0, 1, Call::kSync, 5, before},
      {"the record's sync fails, and the restore's write", 2, 1, Call::kSync, 5, notKnown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write(kSaveFileName, image.bytes);
    FaultyFiles faulty;
    GameFiles game(faulty);
    if (c.shortWrite != 0) faulty.ShortWrite(c.shortWrite, 100);
    if (c.failedSync != 0) faulty.FailOn(Op::Sync, c.failedSync, EIO);
    RecordSnapshot guard = seen;
    const IoFailure failure = testing::FailureOf([&] { WriteCharacter(progress, game, image.nameOffset, record, guard); });
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.site, (CallSite{Activity::kSave, c.call}));
    EXPECT_EQ(failure.note, c.note);
    if (&c.note == &before) {
      EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
    }
    EXPECT_EQ(faulty.openFiles(), 0);
  }
}

}  // namespace
}  // namespace keldoran

namespace keldoran {
namespace {

// The order of the save's file calls is what makes it safe: one descriptor
// from the lock to the write; the lock first (here taken at the third try,
// another run holding it before), then the look that the name still names the
// locked file and that it leads to no backup; the record's place read back before the backup and again before
// the write; the backup copied from that descriptor into a file without a
// name, whole and synced, named, renamed, folder synced, before anything is
// written; the name looked at again before the write and after it.
TEST(SaveSequenceTest, TheSaveCallsItsFilesInThisOrder) {
  testing::MemoryFiles memory;
  GameFiles files(memory);
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  memory.files[kSaveFileName] = image.bytes;
  testing::ScriptedDevice device;
  Console console{device};
  ScreenProgress progress{console};
  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, image.nameOffset, r, &seen);
  r.bytes[409] += 1;
  std::vector<std::string> log;
  memory.log = &log;
  memory.lockBusy = 2;
  WriteCharacter(progress, files, image.nameOffset, r, seen, true);
  const std::vector<std::string> first = {
      "open savegame.dbs",   "lock savegame.dbs",   "lock savegame.dbs",  "lock savegame.dbs",
      "same savegame.dbs",   "links savegame.dbs",  "read savegame.dbs",  "size savegame.dbs",  "mode savegame.dbs",
      "create (no name 6)",  "chown (no name 6)",   "chmod (no name 6)",  "access (no name 6)",
      "extents savegame.dbs", "copy (no name 6)",   "setsize (no name 6)", "sync (no name 6)",
      "link (no name 6)",    "close savegame.dbs.bak.6",                  "rename savegame.dbs.bak.6 savegame.dbs.bak",
      "syncfolder .",        "same savegame.dbs",   "read savegame.dbs",  "write savegame.dbs",
      "sync savegame.dbs",   "same savegame.dbs",   "close savegame.dbs",
  };
  EXPECT_EQ(log, first);
  ASSERT_EQ(device.delays.size(), 3u);
  EXPECT_EQ(device.delays[0], 50);
  EXPECT_EQ(device.delays[1], 50);
  EXPECT_EQ(memory.files["savegame.dbs.bak"], image.bytes);

  // A later save of the run makes no backup, and is guarded by what it wrote.
  log.clear();
  r.bytes[409] += 1;
  WriteCharacter(progress, files, image.nameOffset, r, seen, false);
  const std::vector<std::string> later = {
      "open savegame.dbs",  "lock savegame.dbs", "same savegame.dbs", "links savegame.dbs", "read savegame.dbs",
      "same savegame.dbs",  "read savegame.dbs",  "write savegame.dbs", "sync savegame.dbs", "same savegame.dbs", "close savegame.dbs",
  };
  EXPECT_EQ(log, later);
  EXPECT_EQ(memory.files[kSaveFileName][static_cast<std::size_t>(image.nameOffset) + 409],
            static_cast<std::uint8_t>(image.bytes[static_cast<std::size_t>(image.nameOffset) + 409] + 2));
  EXPECT_EQ(memory.openFiles(), 0u);
}

}  // namespace
}  // namespace keldoran

#ifdef _WIN32
namespace keldoran {
namespace {

// A backup that another program holds open for a moment (a scanner, a
// viewer) is replaced once it lets go; one held on longer than two seconds
// is reported.
TEST(WindowsRenameTest, ARenameWaitsForAFileHeldOpenForAMoment) {
  testing::ScratchFolder folder;
  const std::pair<int, bool> cases[] = {{500, true}, {3500, false}};
  for (auto [holdMs, renamed] : cases) {
    SCOPED_TRACE(holdMs);
    folder.Write("from", std::string("new"));
    folder.Write("to", std::string("old"));
    HANDLE held = CreateFileA("to", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([&, holdMs = holdMs] {
      Sleep(static_cast<DWORD>(holdMs));
      CloseHandle(held);
    });
    SystemFileOps files;
    const int error = files.Rename("from", "to");
    release.join();
    if (renamed) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(folder.Read("to"), ToBytes("new"));
    } else {
      EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
      EXPECT_EQ(folder.Read("to"), ToBytes("old"));
    }
    DeleteFileA("from");
  }
}

// The save's lock covers the file's bytes: another program's lock over any
// one of them, or past the end, keeps it from being taken until it is given
// back; once taken, no one else locks any byte, and closing gives it back at once.
TEST(WindowsLockTest, TheLockCoversEveryByteOfTheFile) {
  testing::ScratchFolder folder;
  folder.Write(kSaveFileName, Bytes(4096, 'x'));
  const std::pair<std::uint64_t, bool> others[] = {
      {0, true}, {2000, true}, {4095, true}, {std::uint64_t{1} << 40, true}, {2000, false}};
  for (auto [offset, exclusive] : others) {
    SCOPED_TRACE(offset);
    HANDLE other = CreateFileW(L"savegame.dbs", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD kind = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    ASSERT_TRUE(LockFileEx(other, kind, 0, 1, 0, &at));
    SystemFileOps files;
    int fd = -1;
    ASSERT_EQ(files.Open(kSaveFileName, true, &fd), 0);
    bool taken = true;
    EXPECT_EQ(files.TryLock(fd, &taken), 0);
    EXPECT_FALSE(taken);
    ASSERT_TRUE(UnlockFileEx(other, 0, 1, 0, &at));
    EXPECT_EQ(files.TryLock(fd, &taken), 0);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(LockFileEx(other, kind, 0, 1, 0, &at));
    EXPECT_EQ(files.Close(fd), 0);
    EXPECT_TRUE(LockFileEx(other, kind, 0, 1, 0, &at));
    CloseHandle(other);
  }
}

// While the lock is held, the locking handle reads and writes as before; a
// read through any other handle (another run's search) waits for the lock
// to be given back.
TEST(WindowsLockTest, TheLockingHandleWorksAndAnotherHandlesReadWaits) {
  testing::ScratchFolder folder;
  folder.Write(kSaveFileName, std::string("0123456789"));
  SystemFileOps files;
  int locked = -1;
  ASSERT_EQ(files.Open(kSaveFileName, true, &locked), 0);
  bool taken = false;
  ASSERT_EQ(files.TryLock(locked, &taken), 0);
  ASSERT_TRUE(taken);
  std::size_t put = 0;
  EXPECT_EQ(files.Write(locked, "AB", 2, 0, &put), 0);
  char bytes[16] = {};
  std::size_t got = 0;
  EXPECT_EQ(files.Read(locked, bytes, sizeof bytes, 0, &got), 0);
  EXPECT_EQ(std::string(bytes, got), "AB23456789");

  HANDLE other = CreateFileW(L"savegame.dbs", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DWORD read = 0;
  const bool held = !ReadFile(other, bytes, 4, &read, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(other);
  if (!held) {
    files.Close(locked);
    GTEST_SKIP() << "this system (Wine) keeps no other handle's reads out of a locked range";
  }

  int reader = -1;
  ASSERT_EQ(files.Open(kSaveFileName, false, &reader), 0);
  const ULONGLONG start = GetTickCount64();
  std::thread release([&] {  // as another program gives its lock back
    Sleep(500);
    files.Close(locked);
  });
  got = 0;
  EXPECT_EQ(files.Read(reader, bytes, 4, 6, &got), 0);
  release.join();
  EXPECT_EQ(std::string(bytes, got), "6789");
  EXPECT_GE(GetTickCount64() - start, 400u);
  EXPECT_EQ(files.Close(reader), 0);
}

// The backup takes the save's attributes, read-only among them, and an old
// backup that is read-only is replaced (Windows' rename replaces no
// read-only file). Where it cannot be replaced, it stays read-only, and the
// read-only temporary copy is removed.
TEST(WindowsBackupTest, TheBackupTakesTheSavesAttributesAndReplacesAReadOnlyOne) {
  testing::ScratchFolder folder;
  constexpr DWORD kShown =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD cases[] = {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE,
                         FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0};
  const std::wstring backup = L"savegame.dbs.bak";
  for (DWORD attributes : cases) {
    SCOPED_TRACE(attributes);
    const std::string content = "save " + std::to_string(attributes);
    folder.Write(kSaveFileName, content);
    SystemFileOps files;
    {
      OpenFile save(files, kSaveFileName, true, Activity::kSave);
      // Set once it is open: a read-only save is opened for writing by no one.
      ASSERT_TRUE(SetFileAttributesW(L"savegame.dbs", attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL));
      MakeBackup(save, "savegame.dbs.bak");
    }
    // As the system tells them (Wine shows every file as one to archive).
    const DWORD saved = GetFileAttributesW(L"savegame.dbs") & kShown;
    EXPECT_EQ(saved & attributes, attributes);
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), ToBytes(content));
    EXPECT_EQ(GetFileAttributesW(backup.c_str()) & kShown, saved);
    ASSERT_TRUE(SetFileAttributesW(L"savegame.dbs", FILE_ATTRIBUTE_NORMAL));
  }
  ASSERT_TRUE(SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held = CreateFileW(backup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  {
    SystemFileOps files;
    OpenFile save(files, kSaveFileName, true, Activity::kSave);
    ASSERT_TRUE(SetFileAttributesW(L"savegame.dbs", FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(MakeBackup(save, "savegame.dbs.bak"), IoFailure);
  }
  CloseHandle(held);
  SetFileAttributesW(L"savegame.dbs", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), ToBytes("save 0"));
  EXPECT_NE(GetFileAttributesW(backup.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"savegame.dbs", "savegame.dbs.bak"}));
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace keldoran
#endif
