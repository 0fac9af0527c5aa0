#include "savedata/save_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"
#include "tools/sample.h"

namespace keldoran {
namespace {

using testing::FaultyFiles;
using testing::Op;
using Bytes = std::vector<std::uint8_t>;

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
    WriteCharacter(console, game, image.nameOffset, record, guard);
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
    EXPECT_EQ(testing::FailureCode([&] { WriteCharacter(console, game, image.nameOffset, record, guard); }), 116);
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
    WriteCharacter(console, files, image.nameOffset, record, seen);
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

// A write refused part way puts the old bytes back and syncs them; where that
// fails too, the words say that the record may be half written and where the
// backup is.
TEST(SaveRestoreTest, AFailedRestoreSaysWhatIsLeft) {
  testing::ScratchFolder folder;
  testing::ScriptedDevice device;
  Console console{device};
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
  struct Case {
    const char* name;
    bool restoreFails;
  };
  for (const Case& c : {Case{"restored", false}, Case{"the restore's sync fails", true}}) {
    SCOPED_TRACE(c.name);
    folder.Write(kSaveFileName, image.bytes);
    FaultyFiles faulty;
    GameFiles game(faulty);
    faulty.ShortWrite(1, 100);
    if (c.restoreFails) faulty.FailOn(Op::Sync, 1, EIO);
    RecordSnapshot guard = seen;
    try {
      WriteCharacter(console, game, image.nameOffset, record, guard);
      FAIL() << "saved";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.code, 101);
      EXPECT_EQ(failure.site, (CallSite{Activity::kSave, Call::kWrite}));
      if (c.restoreFails) {
        EXPECT_EQ(failure.note, "the character's record in savegame.dbs may be half written; savegame.dbs.bak holds "
                                "the save as it was before this run");
      } else {
        EXPECT_EQ(failure.note, "");
        EXPECT_EQ(folder.Read(kSaveFileName), image.bytes);
      }
    }
    EXPECT_EQ(faulty.openFiles(), 0);
  }
}

}  // namespace
}  // namespace keldoran
