// Reading the save file: the party's names, one character, the file found
// under its name or one that differs in case, a party past 4 GiB.
#include "savedata/save_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>

#include "failure/io_check.h"
#include "savedata/item_names.h"
#include "savedata/save_write.h"
#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/save_folder_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran {
namespace {

using testing::FaultyFiles;
using testing::Op;
using testing::ToBytes;
using Bytes = std::vector<std::uint8_t>;

class SaveFileTest : public testing::SaveFolderTest {};

TEST_F(SaveFileTest, ANameBeyond65535IsFoundAtItsTruePosition) {
  Bytes bytes(70000 + 3 * kRecordSize, 'x');
  // Cut to 16 bits this position would be 4463, so a narrow offset in the search or the roster
  // load would show.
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
  // Only four bytes change, so the D at index 4 stays from the first record. The name bytes are
  // then x 9 - y D 0 0, which give x9yD once the dash and the zeros are dropped.
  std::copy_n("x9-y", 4, record.begin());
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), 100, '!');  // a short third block still becomes an entry
  folder.Write(kSaveFileName, bytes);

  Roster roster;
  // Leftovers of an earlier load: the name must be blanked although the file has no sixth block,
  // and current must go from 4 back to 1.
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
  // A marker for an entry the file no longer reaches. Its offset stays untouched, which proves
  // that a file ending exactly on a block boundary adds no empty third entry.
  roster[2].recordOffset = -7;
  LoadRoster(files, 10, roster, current);
  EXPECT_EQ(roster[1].name, "x9yD");
  EXPECT_EQ(roster[2].recordOffset, -7);
  EXPECT_EQ(ops.openFiles(), 0);
}

TEST_F(SaveFileTest, RosterNeverGrowsBeyondSevenEntries) {
  Bytes bytes;
  // Two blocks more than the roster takes. The load has to stop after G, the seventh, at 6 * 584 =
  // 3504.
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

TEST_F(SaveFileTest, AMissingOrUnwritableSaveFileFailsAtTheOpenOfTheSearch) {
  EXPECT_EQ(testing::FailureCode([&] { FindCharacter(progress, files, "A"); }), 2);
#ifndef _WIN32
  folder.Write(kSaveFileName, ToBytes("A"));
  chmod(kSaveFileName, 0444);
  if (geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(testing::FailureCode([&] { FindCharacter(progress, files, "A"); }), 5);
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
      EXPECT_EQ(FindCharacter(progress, files, "TAVISH").nameOffset, 1);
      EXPECT_EQ(files.saveFile, c.found);
      continue;
    }
    try {
      FindCharacter(progress, files, "TAVISH");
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
  EXPECT_EQ(testing::FailureCode([&] { FindCharacter(progress, files, "TAVISH"); }), 5);
}

#endif

// The name found is the one every later open of the run uses, the backup's
// too: on Windows, which finds the file itself, the name as the folder holds it.
TEST_F(SaveFileTest, EveryLaterOpenUsesTheNameFound) {
  sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  folder.Write("SAVEGAME.DBS", image.bytes);
  folder.Write("EquipLis.Dat", sample::MakeItemList());
  SearchResult found = FindCharacter(progress, files, "TAVISH");
  EXPECT_EQ(files.saveFile, "SAVEGAME.DBS");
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
  WriteCharacter(progress, files, roster[0].recordOffset, r, seen, true);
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

#ifndef _WIN32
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

  SearchResult found = FindCharacter(progress, files, "TAVISH");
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
  WriteCharacter(progress, files, roster[1].recordOffset, r, seen);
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
