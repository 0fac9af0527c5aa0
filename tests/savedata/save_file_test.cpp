#include "savedata/save_file.h"
#include "savedata/name_search.h"
#include "savedata/platform.h"
#include "savedata/save_write.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "failure/io_check.h"
#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/memory_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"
#include "tests/support/search_reference.h"
#include "savedata/item_names.h"
#include "tools/sample.h"

namespace keldoran {
namespace {

using testing::FaultyFiles;
using testing::ReferenceSearch;
using testing::Op;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class SaveFileTest : public ::testing::Test {
 protected:
  // Through the search's own entry where a scan is asked for, else as the program searches.
  std::int64_t Search(const Bytes& bytes, std::string_view name, std::optional<PairScan> scan = std::nullopt) {
    folder.Write(kSaveFileName, bytes);
    if (scan) {
      OpenFile file(ops, kSaveFileName, false, Activity::kSearch);
      return SearchName(file, name, kSearchBufferSize, *scan);
    }
    SearchResult result = FindCharacter(console, files, name);
    return result.nameFound ? result.nameOffset : -1;
  }
  testing::ScratchFolder folder;
  testing::ScriptedDevice device;
  Console console{device};
  FaultyFiles ops;
  GameFiles files{ops};
};

TEST_F(SaveFileTest, SearchFindsWhatTheOnePassScanFinds) {
  const std::tuple<const char*, const char*, std::int64_t> cases[] = {
      {"xAAB", "AB", -1},     {"AXAB", "AB", 2},     {"ABABC", "ABC", -1}, {"xxBOB", "BOB", 2},
      {"xxBO", "BOO", -1},    {"BOBxx", "BOB", 0},   {"abc", "", -1},      {"", "A", -1},
      {"xBOB", "bob", -1},    {"xxAAB", "A", 2},     {"AAAB", "AAB", -1},  {"xABxAB", "AB", 1},
  };
  for (auto [bytes, name, expected] : cases) {
    SCOPED_TRACE(std::string(bytes) + " / " + name);
    EXPECT_EQ(Search(ToBytes(bytes), name), expected);
    EXPECT_EQ(ReferenceSearch(ToBytes(bytes), name), expected);
  }
  EXPECT_EQ(testing::RowText(console.screen, 23, 35, 45), "PLEASE WAIT");
  EXPECT_EQ(ops.openFiles(), 0);

  // The same quirks at every place of a file and of its read buffer, a run of
  // the first letter included: a failed attempt passes over the byte it failed on.
  std::vector<std::pair<std::size_t, std::size_t>> places;  // file size, position
  // The read buffer is one huge page of 2 MiB, or 128 KiB where the system
  // grants none: the edges of both.
  for (std::size_t size : {std::size_t{1000}, std::size_t{300 * 1024}, kSearchBufferSize + 1000}) {
    for (std::size_t edge : {std::size_t{0}, std::size_t{64}, size, std::size_t{128 * 1024}, std::size_t{256 * 1024},
                             kSearchBufferSize}) {
      for (std::size_t at = edge > 80 ? edge - 80 : 0; at < edge + 8; ++at) {
        if (at + 4 < size) places.emplace_back(size, at);
      }
    }
  }
  for (auto [size, at] : places) {
    {
      Bytes bytes(size, '.');
      std::copy_n("ZZB", 3, bytes.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(Search(bytes, "ZB"), -1) << size << " " << at;
      std::copy_n("ZZZB", 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(Search(bytes, "ZB"), static_cast<std::int64_t>(at + 2)) << size << " " << at;
    }
  }
}

// With the vector code the machine has, and with SSE2 alone on one with AVX2 too.
TEST_F(SaveFileTest, SearchAgreesWithTheScanOnRandomFilesAcrossBufferEdges) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    const bool sse2Only = round % 2 == 1;
    // The name starts with a byte that is rare in the filler, and runs of it
    // are sown before its second byte, so that attempts fail in every way,
    // deep into the file and across the edges of the read buffer.
    std::string name = "Z";
    for (std::size_t n = 1 + random() % 5; n > 0; --n) name.push_back("ZZAB"[random() % 4]);
    Bytes bytes(200 * 1024 + random() % (120 * 1024));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 40 == 0 ? 'Z' : "AB"[random() % 2]);
    for (std::size_t at = random() % 700; at + 8 < bytes.size(); at += 1 + random() % 700) {
      std::size_t run = 1 + random() % 5;
      for (std::size_t i = 0; i < run; ++i) bytes[at + i] = 'Z';
      bytes[at + run] = static_cast<std::uint8_t>(name.size() > 1 ? name[1] : 'A');
    }
    if (round % 3 != 2) {
      std::size_t edge = (round % 2 ? 128 : 64) * 1024 * (1 + round % 3);
      std::size_t at = edge - 4 + random() % 8;
      for (std::size_t i = 0; i < name.size() && at + i < bytes.size(); ++i) bytes[at + i] = name[i];
    }
    SCOPED_TRACE(name + (sse2Only ? " (SSE2)" : ""));
    EXPECT_EQ(Search(bytes, name, sse2Only ? PairScan::kSse2 : PairScan::kBest), ReferenceSearch(bytes, name));
  }
}

TEST_F(SaveFileTest, ANameBeyond65535IsFoundAtItsTruePosition) {
  Bytes bytes(70000 + 3 * kRecordSize, 'x');
  const std::int64_t at = 69999;
  std::copy_n("HERO", 4, bytes.begin() + at);
  EXPECT_EQ(Search(bytes, "HERO"), at);
  Roster roster;
  int current = 0;
  LoadRoster(files, at, roster, current);
  EXPECT_EQ(roster[1].recordOffset, at + 584);
}

TEST_F(SaveFileTest, RosterTakesLettersAndDigitsAndStopsAtTheEnd) {
  Bytes bytes(10, '#');
  const std::uint8_t first[7] = {'A', 'B', ' ', 'C', 'D', 0, 0};
  Bytes record(kRecordSize, '-');
  std::copy_n(first, 7, record.begin());
  bytes.insert(bytes.end(), record.begin(), record.end());
  std::copy_n("x9-y", 4, record.begin());
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), 100, '!');  // a short third block still becomes an entry
  folder.Write(kSaveFileName, bytes);

  Roster roster;
  roster[5].name = "OLD";
  int current = 4;
  LoadRoster(files, 10, roster, current);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(roster[0].name, "ABCD");
  EXPECT_EQ(roster[1].name, "x9yD");
  EXPECT_EQ(roster[2].name, "");
  EXPECT_EQ(roster[2].recordOffset, 10 + 2 * 584);
  EXPECT_EQ(roster[5].name, "");

  bytes.resize(10 + 2 * kRecordSize);  // exactly two blocks: two entries
  folder.Write(kSaveFileName, bytes);
  roster[2].recordOffset = -7;
  LoadRoster(files, 10, roster, current);
  EXPECT_EQ(roster[1].name, "x9yD");
  EXPECT_EQ(roster[2].recordOffset, -7);
  EXPECT_EQ(ops.openFiles(), 0);
}

TEST_F(SaveFileTest, RosterNeverGrowsBeyondSevenEntries) {
  Bytes bytes;
  for (int k = 0; k < 9; ++k) {
    Bytes record(kRecordSize, 0);
    record[0] = static_cast<std::uint8_t>('A' + k);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  folder.Write(kSaveFileName, bytes);
  Roster roster;
  int current = 0;
  LoadRoster(files, 0, roster, current);
  EXPECT_EQ(roster[6].name, "G");
  EXPECT_EQ(roster[6].recordOffset, 6 * 584);
}

TEST_F(SaveFileTest, ReadAndWriteWithoutAnEditLeaveTheFileByteIdentical) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  for (int k = 0; k < 5; ++k) {
    CharacterRecord r;
    RecordSnapshot seen;
    std::int64_t offset = image.nameOffset + 584 * k;
    ReadCharacter(files, offset, r, &seen);
    WriteCharacter(console, files, offset, r, seen);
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

TEST_F(SaveFileTest, AWriteChangesOnlyTheRecordAtItsOffset) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord r;
  RecordSnapshot seen;
  std::int64_t offset = image.nameOffset + 584 * 2;
  ReadCharacter(files, offset, r, &seen);
  SetI32(r, record::kGold, 123456);
  WriteCharacter(console, files, offset, r, seen);
  Bytes expected = image.bytes;
  std::copy(r.bytes.begin(), r.bytes.end(), expected.begin() + offset);
  EXPECT_EQ(folder.Read(kSaveFileName), expected);
  // "SAVING" showed during the wait and is blanked afterwards.
  EXPECT_EQ(testing::RowText(console.screen, 23, 36, 41), "      ");
  EXPECT_EQ(console.screen.At(36, 23).attribute, 0);
}

TEST_F(SaveFileTest, ARecordCutShortByTheEndOfTheFileIsReadAndWrittenOnlyInside) {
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
  WriteCharacter(console, files, 900, r, seen);
  Bytes after = folder.Read(kSaveFileName);
  ASSERT_EQ(after.size(), 1000u);
  bytes[908] = 'O';
  EXPECT_EQ(after, bytes);
}

TEST_F(SaveFileTest, AShortWriteReports101AndLeavesTheFileAsItWas) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write(kSaveFileName, image.bytes);
  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, image.nameOffset, r, &seen);
  std::fill(r.bytes.begin() + record::kNameLength, r.bytes.end(), 0x55);
  ops.ShortWrite(1, 100);
  EXPECT_EQ(testing::FailureCode([&] { WriteCharacter(console, files, image.nameOffset, r, seen); }), 101);
  EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
  EXPECT_EQ(testing::RowText(console.screen, 23, 36, 41), "SAVING");
  EXPECT_EQ(ops.openFiles(), 0);
}

TEST_F(SaveFileTest, FailedOperationsReportTheirCodes) {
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
    EXPECT_EQ(testing::FailureCode([&] { WriteCharacter(console, game, image.nameOffset, r, seen); }), c.code);
    // A failure before or during the write leaves the old record; one after it, the whole new one.
    bool afterTheWrite = c.op == Op::Sync || c.op == Op::Close;
    EXPECT_EQ(folder.Read(kSaveFileName), afterTheWrite ? written : image.bytes);
    EXPECT_EQ(faulty.openFiles(), 0);
  }
  FaultyFiles reading;
  GameFiles readingGame(reading);
  reading.FailOn(Op::Read, 2, EIO);
  EXPECT_THROW(FindCharacter(console, readingGame, "NOBODY"), IoFailure);
  EXPECT_EQ(reading.openFiles(), 0);
}

TEST_F(SaveFileTest, AMissingOrUnwritableSaveFileFailsAtTheOpenOfTheSearch) {
  EXPECT_EQ(testing::FailureCode([&] { FindCharacter(console, files, "A"); }), 2);
#ifndef _WIN32
  folder.Write(kSaveFileName, ToBytes("A"));
  chmod(kSaveFileName, 0444);
  if (geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(testing::FailureCode([&] { FindCharacter(console, files, "A"); }), 5);
  }
#endif
}

#ifndef _WIN32
// On a file system that tells case apart, a file is found as DOS finds it:
// by its name, or by the one entry equal to it ignoring case.
TEST_F(SaveFileTest, TheFilesAreFoundUnderTheirNameOrTheOneThatDiffersInCase) {
  struct Case {
    std::vector<std::string> entries;
    const char* found;  // null: not found, code 2
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {{"savegame.dbs", "SAVEGAME.DBS"}, "savegame.dbs", {}},
      {{"SAVEGAME.DBS", "savegame.dbs.bak"}, "SAVEGAME.DBS", {}},
      {{"SaveGame.Dbs"}, "SaveGame.Dbs", {}},
      {{"SAVEGAME.DBS", "SaveGame.dbs", "savegame.dbs.bak"}, nullptr, {"SAVEGAME.DBS", "SaveGame.dbs"}},
      {{"SAVEGAME.DB", "SAVEGAME.DBS.BAK", "savegame.dbt"}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries[0]);
    testing::ScratchFolder folder;
    for (const std::string& entry : c.entries) folder.Write(entry, ToBytes("xTAVISH"));
    FaultyFiles ops;
    GameFiles files(ops);
    if (c.found != nullptr) {
      EXPECT_EQ(FindCharacter(console, files, "TAVISH").nameOffset, 1);
      EXPECT_EQ(files.saveFile, c.found);
      continue;
    }
    try {
      FindCharacter(console, files, "TAVISH");
      ADD_FAILURE() << "found";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code, 2);
      EXPECT_EQ(failure.site, (CallSite{Activity::kSearch, Call::kOpen}));
      EXPECT_EQ(failure.candidates, c.candidates);
      EXPECT_EQ(ops.Calls(Op::Open), 1);  // nothing opened but the name itself, tried
    }
    EXPECT_EQ(files.saveFile, kSaveFileName);
  }
  // The folder is listed only when the name itself is not there.
  testing::ScratchFolder capitals;
  capitals.Write("SAVEGAME.DBS", ToBytes("TAVISH"));
  FaultyFiles ops;
  GameFiles files(ops);
  ops.FailOn(Op::List, 1, EIO);
  EXPECT_EQ(testing::FailureCode([&] { FindCharacter(console, files, "TAVISH"); }), 5);
}

// The name found is the one every later open of the run uses, the backup's too.
TEST_F(SaveFileTest, EveryLaterOpenUsesTheNameFound) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write("SAVEGAME.DBS", image.bytes);
  folder.Write("EquipLis.Dat", sample::MakeItemList());
  SearchResult found = FindCharacter(console, files, "TAVISH");
  ItemNameTable items;
  LoadItemNames(files, items);
  EXPECT_EQ(files.itemList, "EquipLis.Dat");
  EXPECT_FALSE(items[1].empty());
  Roster roster;
  int current = 0;
  LoadRoster(files, found.nameOffset, roster, current);
  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, roster[0].recordOffset, r, &seen);
  r.bytes[409] += 1;
  WriteCharacter(console, files, roster[0].recordOffset, r, seen, true);
  Bytes expected = image.bytes;
  expected[static_cast<std::size_t>(image.nameOffset) + 409] += 1;
  EXPECT_EQ(folder.Read("SAVEGAME.DBS"), expected);
  EXPECT_EQ(folder.Read("SAVEGAME.DBS.bak"), image.bytes);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EquipLis.Dat", "SAVEGAME.DBS", "SAVEGAME.DBS.bak"}));
  EXPECT_EQ(ops.openFiles(), 0);
}

// A party past 4 GiB, in a sparse file: found, read and written at its true
// place, which 32-bit offsets would cut short.
TEST_F(SaveFileTest, APartyPast4GiBIsFoundReadAndWrittenAtItsPlace) {
  constexpr off_t kAt = (off_t{4} << 30) + 4099;
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  const Bytes party(image.bytes.begin() + image.nameOffset, image.bytes.end());
  folder.Write(kSaveFileName, Bytes{});
  int fd = ::open(kSaveFileName, O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, party.data(), party.size(), kAt), static_cast<ssize_t>(party.size()));

  SearchResult found = FindCharacter(console, files, "TAVISH");
  ASSERT_TRUE(found.nameFound);
  EXPECT_EQ(found.nameOffset, kAt);
  Roster roster;
  int current = 0;
  LoadRoster(files, found.nameOffset, roster, current);
  EXPECT_EQ(roster[1].name, "MIRELLE");
  EXPECT_EQ(roster[1].recordOffset, kAt + 584);

  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, roster[1].recordOffset, r, &seen);
  EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), party.begin() + 584));
  SetI32(r, record::kGold, 123456);
  WriteCharacter(console, files, roster[1].recordOffset, r, seen);
  Bytes back(kRecordSize);
  ASSERT_EQ(::pread(fd, back.data(), back.size(), kAt + 584), static_cast<ssize_t>(back.size()));
  EXPECT_TRUE(std::equal(back.begin(), back.end(), r.bytes.begin()));
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  EXPECT_EQ(info.st_size, kAt + static_cast<off_t>(party.size()));
  ::close(fd);
}
#endif

}  // namespace
}  // namespace keldoran

namespace keldoran {
namespace {

// The order of the save's file calls is what makes it safe: one descriptor
// from the lock to the write; the lock first (here taken at the third try,
// another run holding it before), then the look that the name still names the
// locked file; the record's place read back before the backup and again before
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
  CharacterRecord r;
  RecordSnapshot seen;
  ReadCharacter(files, image.nameOffset, r, &seen);
  r.bytes[409] += 1;
  std::vector<std::string> log;
  memory.log = &log;
  memory.lockBusy = 2;
  WriteCharacter(console, files, image.nameOffset, r, seen, true);
  const std::vector<std::string> first = {
      "open savegame.dbs",   "lock savegame.dbs",   "lock savegame.dbs",  "lock savegame.dbs",
      "same savegame.dbs",   "read savegame.dbs",   "size savegame.dbs",  "mode savegame.dbs",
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
  WriteCharacter(console, files, image.nameOffset, r, seen, false);
  const std::vector<std::string> later = {
      "open savegame.dbs",  "lock savegame.dbs", "same savegame.dbs", "read savegame.dbs",  "same savegame.dbs",
      "read savegame.dbs",  "write savegame.dbs", "sync savegame.dbs", "same savegame.dbs", "close savegame.dbs",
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

}  // namespace
}  // namespace keldoran
#endif
