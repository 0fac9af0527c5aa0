// The backup through the real binary: made by the first save of a run from
// the save's own descriptor, with the save's owner, bits and access list, its
// holes kept, in a temporary file that no other run can touch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/e2e/save_session.h"

namespace keldoran::testing {
namespace {

class BackupE2eTest : public SaveSessionTest {};

TEST_F(BackupE2eTest, TheFirstSaveOfARunMakesTheBackup) {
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

  // A second run replaces the older backup; what stands under the names of
  // other runs' temporary copies, here a link, is no business of this one.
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
  EXPECT_EQ(Entries(), (std::vector<std::string>{"elsewhere", "equiplis.dat", "savegame.dbs", "savegame.dbs.bak",
                                                 "savegame.dbs.bak.tmp"}));
  Bytes untouched = folder.Read("elsewhere");
  EXPECT_EQ(std::string(untouched.begin(), untouched.end()), "not to be touched");
}

// The backup is made during the 3-second wait, which it does not lengthen: a
// copy that takes 1.5 seconds still ends the wait at 3. The wait is timed from
// the Insert sent (before the program's own start of it) to its end seen
// (after it), so the lower bound holds however late the test looks; the upper
// one leaves a loaded machine more than a second, and still fails a copy
// made before or after the wait, which would end it at 4.5 at the earliest.
TEST_F(BackupE2eTest, TheBackupTakesNoExtraTime) {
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
TEST_F(BackupE2eTest, TheBackupHasTheSavesOwnerAndNoSpecialBits) {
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
    FreshSave();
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

// Without the right to create a file in the folder there is no backup, and
// then nothing is written to the save file.
TEST_F(BackupE2eTest, NoBackupNoSave) {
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
TEST_F(BackupE2eTest, AFileSizeLimitFailsTheBackupWithAReport) {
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
  EXPECT_EQ(Entries(), (std::vector<std::string>{"equiplis.dat", "savegame.dbs"}));
}

// The backup grants no more than the save where the save has an access list
// (ACL): it gets the same list; where the list cannot be set (here refused
// through the shim), its group bits are those of the list's entry for the
// owning group, never the mask's. A save without a list gets a backup without
// one, also in a folder whose default list would give it one.
TEST_F(BackupE2eTest, TheBackupKeepsTheSavesAccessList) {
  if (std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl and getfacl (Debian's acl) are not installed";
  }
  const std::string save = folder.File("savegame.dbs");
  const std::string backup = folder.File("savegame.dbs.bak");
  auto acl = [](const std::string& file) {
    std::string out;
    if (std::FILE* pipe = popen(("getfacl -c -p -n '" + file + "' 2>/dev/null").c_str(), "r"); pipe != nullptr) {
      char line[256];
      while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
      pclose(pipe);
    }
    return out;
  };
  struct Case {
    const char* name;
    const char* saveList;    // given to the save, or null
    const char* folderList;  // the folder's default list, or null
    const char* fault;       // for the shim, or null
    bool sameList;           // the backup's list is the save's
    mode_t backupBits;
  };
  const Case cases[] = {
      {"the group shut out, a user let in", "g::---,u:4242:rw-", nullptr, nullptr, true, 0660},
      {"the list cannot be set", "g::---,u:4242:rw-", nullptr, "KELDORAN_FAULT=fsetxattr:1:EOPNOTSUPP", false, 0600},
      {"no list, in a folder whose default gives one", nullptr, "u:4242:rwx", nullptr, true, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("savegame.dbs", image.bytes);
    std::remove(backup.c_str());
    ASSERT_EQ(chmod(save.c_str(), 0640), 0);
    ASSERT_EQ(std::system(("setfacl -b -k '" + folder.path() + "'").c_str()), 0);
    if (c.saveList != nullptr) {
      ASSERT_EQ(std::system(("setfacl -m '" + std::string(c.saveList) + "' '" + save + "'").c_str()), 0)
          << "the file system takes no access lists";
    }
    if (c.folderList != nullptr) {
      ASSERT_EQ(std::system(("setfacl -d -m '" + std::string(c.folderList) + "' '" + folder.path() + "'").c_str()), 0);
    }
    PtyOptions options = c.fault != nullptr ? Shimmed({"KELDORAN_FAULT_FAST_WAIT=1", c.fault}) : Options();
    {
      PtyTerminal t(options);
      OpenEditor(t);
      StepAndSave(t);
      EXPECT_EQ(Leave(t), 0);
    }
    struct stat info {};
    ASSERT_EQ(stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.backupBits);
    if (c.sameList) {
      EXPECT_EQ(acl(backup), acl(save));
    } else {
      EXPECT_EQ(acl(backup).find("user:4242"), std::string::npos) << acl(backup);
    }
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  }
  EXPECT_EQ(std::system(("setfacl -b -k '" + folder.path() + "'").c_str()), 0);
}

// Saved by a user who is neither root nor in the save's group (4242, whose
// own group is 4243), the backup is that user's, in that user's group, and
// can have neither the save's group nor its list: everyone those kept out
// then falls into its others, who get no more than the least of them.
TEST_F(BackupE2eTest, TheBackupGrantsNoOneMoreWhoeverSaves) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the save to one user and edit it as another";
  if (std::system("command -v setfacl >/dev/null && command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl (Debian's acl) or setpriv (util-linux) is not installed";
  }
  struct Case {
    const char* name;
    mode_t saveBits;
    const char* saveList;  // given to the save, or null
  };
  const Case cases[] = {
      {"a user let in and another shut out by the list", 0644, "u:4242:rw-,u:4244:---"},
      {"the save's group shut out, the others let in", 0606, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder shared(false);
    shared.Write("savegame.dbs", image.bytes);
    shared.Write("equiplis.dat", sample::MakeItemList());
    ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
    const std::string save = shared.File("savegame.dbs");
    ASSERT_EQ(chown(save.c_str(), 4241, 4250), 0);
    ASSERT_EQ(chmod(save.c_str(), c.saveBits), 0);
    if (c.saveList != nullptr) {
      ASSERT_EQ(std::system(("setfacl -m '" + std::string(c.saveList) + "' '" + save + "'").c_str()), 0)
          << "the file system takes no access lists";
    }
    PtyOptions options = Options();
    options.folder = shared.path();
    options.shellCommand = "exec setpriv --reuid=4242 --regid=4243 --clear-groups \"$0\"";
    {
      PtyTerminal t(options);
      OpenEditor(t);
      StepAndSave(t);
      EXPECT_EQ(Leave(t), 0) << Words(t);
    }
    struct stat info {};
    ASSERT_EQ(stat(shared.File("savegame.dbs.bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(info.st_gid, 4243u);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(shared.Read("savegame.dbs.bak"), image.bytes);
    EXPECT_EQ(shared.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
  }
}

// A save that is itself a symbolic link (to the game's real save elsewhere)
// is saved through the link: the link stays a link, the file it names gets
// the record, and the backup is a copy of that file.
TEST_F(BackupE2eTest, ASaveThatIsALinkIsSavedThroughIt) {
  ScratchFolder real(false);
  real.Write("savegame.dbs", image.bytes);
  std::remove(folder.File("savegame.dbs").c_str());
  ASSERT_EQ(symlink(real.File("savegame.dbs").c_str(), folder.File("savegame.dbs").c_str()), 0);
  {
    PtyTerminal t(Options());
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(Leave(t), 0) << Words(t);
  }
  struct stat info {};
  ASSERT_EQ(lstat(folder.File("savegame.dbs").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(real.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
}

// The backup is renamed over its name: a save whose name leads there through
// symbolic links would lose the file it is and be written into its backup,
// so nothing is written. Two names of one file (a hard link) are saved as
// any save: the new backup takes the backup's name, the save keeps its file.
TEST_F(BackupE2eTest, ASaveIsNeverWrittenIntoItsOwnBackup) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool saved;
  };
  const std::string save = folder.File("savegame.dbs");
  const std::string backup = folder.File("savegame.dbs.bak");
  const Case cases[] = {
      {"a link to the backup", [&] { ASSERT_EQ(symlink("savegame.dbs.bak", save.c_str()), 0); }, false},
      {"a link to a link to it", [&] {
         ASSERT_EQ(symlink("savegame.dbs.bak", folder.File("between").c_str()), 0);
         ASSERT_EQ(symlink(folder.File("between").c_str(), save.c_str()), 0);
       }, false},
      {"a hard link to it", [&] { ASSERT_EQ(link(backup.c_str(), save.c_str()), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"savegame.dbs", "savegame.dbs.bak", "between"}) std::remove(folder.File(name).c_str());
    folder.Write("savegame.dbs.bak", image.bytes);
    c.make();
    PtyTerminal t(Options());
    OpenEditor(t);
    StepAndSave(t);
    if (c.saved) {
      EXPECT_EQ(Leave(t), 0) << Words(t);
      EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
      EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
      continue;
    }
    EXPECT_EQ(t.WaitExit(), 5);
    EXPECT_NE(Words(t).find("Runtime error 005 at 0014:0017."), std::string::npos) << Words(t);
    EXPECT_NE(Words(t).find("keldoran: savegame.dbs: its name leads through a symbolic link to its own backup"),
              std::string::npos)
        << Words(t);
    EXPECT_NE(Flat(t).find("make savegame.dbs a file of its own"), std::string::npos) << Words(t);
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
    struct stat info {};
    ASSERT_EQ(lstat(save.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
}

// What keeps the backup from being made is named, with what to do: a folder
// under the backup's name; a folder that takes no new files (a game copied
// from a CD, made writable but for its folder), for a user who is not root.
TEST_F(BackupE2eTest, WhatKeepsTheBackupFromBeingMadeIsNamed) {
  struct Case {
    const char* name;
    bool readOnlyFolder;  // else a folder named savegame.dbs.bak
    const char* failure;
    const char* advice;
  };
  const Case cases[] = {
      {"the backup's name taken by a folder", false, "keldoran: savegame.dbs.bak: Is a directory (making the backup)",
       "keldoran: savegame.dbs.bak is a folder, where the backup goes: move it away"},
      {"a folder that takes no new files", true,
       "keldoran: the temporary copy of savegame.dbs.bak: Permission denied (making the backup)",
       "keldoran: the backup cannot be made in "},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnlyFolder && geteuid() != 0) {
      skipped = true;
      continue;
    }
    ScratchFolder game(false);
    game.Write("savegame.dbs", image.bytes);
    game.Write("equiplis.dat", sample::MakeItemList());
    PtyOptions options = Options();
    options.folder = game.path();
    if (c.readOnlyFolder) {
      ASSERT_EQ(chown(game.File("savegame.dbs").c_str(), 4244, 4244), 0);
      ASSERT_EQ(chown(game.path().c_str(), 4244, 4244), 0);
      ASSERT_EQ(chmod(game.path().c_str(), 0555), 0);
      options.shellCommand = "exec setpriv --reuid=4244 --regid=4244 --clear-groups \"$0\"";
    } else {
      ASSERT_EQ(mkdir(game.File("savegame.dbs.bak").c_str(), 0755), 0);
    }
    PtyTerminal t(options);
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(t.WaitExit(), 5);
    EXPECT_NE(Flat(t).find(c.failure), std::string::npos) << Words(t);
    EXPECT_NE(Flat(t).find(c.advice), std::string::npos) << Words(t);
    EXPECT_EQ(game.Read("savegame.dbs"), image.bytes);
    ASSERT_EQ(chmod(game.path().c_str(), 0755), 0);
  }
  if (skipped) GTEST_SKIP() << "the read-only folder needs a user who is not root, made so through root";
}

// A sparse save gets a backup with the same holes: no more blocks than the save.
TEST_F(BackupE2eTest, ABackupOfASparseSaveKeepsItsHoles) {
  const std::string save = folder.File("savegame.dbs");
  constexpr off_t kSize = off_t{1} << 30;
  const Bytes marker = {'E', 'N', 'D'};
  ASSERT_EQ(truncate(save.c_str(), kSize), 0);
  {
    std::FILE* out = std::fopen(save.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    std::fseek(out, kSize / 2, SEEK_SET);
    std::fwrite(marker.data(), 1, marker.size(), out);
    std::fclose(out);
  }
  {
    PtyTerminal t(Options());
    OpenEditor(t);
    StepAndSave(t);
    EXPECT_EQ(Leave(t), 0);
  }
  struct stat saveInfo {};
  struct stat backupInfo {};
  ASSERT_EQ(stat(save.c_str(), &saveInfo), 0);
  ASSERT_EQ(stat(folder.File("savegame.dbs.bak").c_str(), &backupInfo), 0);
  EXPECT_EQ(backupInfo.st_size, kSize);
  EXPECT_LE(backupInfo.st_blocks, saveInfo.st_blocks) << "a fully allocated copy has " << kSize / 512;
  std::FILE* in = std::fopen(folder.File("savegame.dbs.bak").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  Bytes head(image.bytes.size());
  EXPECT_EQ(std::fread(head.data(), 1, head.size(), in), head.size());
  std::fseek(in, kSize / 2, SEEK_SET);
  Bytes middle(marker.size());
  EXPECT_EQ(std::fread(middle.data(), 1, middle.size(), in), middle.size());
  std::fclose(in);
  EXPECT_EQ(head, image.bytes);
  EXPECT_EQ(middle, marker);
}

// Files under the names of temporary copies, left by a killed run or by
// another user in a shared folder (sticky, as /tmp is), never block a save,
// and this run touches none of them.
TEST_F(BackupE2eTest, OtherRunsTemporaryFilesNeverBlockASave) {
  struct Case {
    const char* name;
    bool anotherUser;  // left by 4242 in a sticky folder; the editor runs as 4244
  };
  const Case cases[] = {{"left by a killed run of one's own", false}, {"another user's, in a shared folder", true}};
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.anotherUser && geteuid() != 0) {
      skipped = true;
      continue;
    }
    ScratchFolder shared(false);
    shared.Write("savegame.dbs", image.bytes);
    shared.Write("equiplis.dat", sample::MakeItemList());
    const std::vector<std::string> left = {"savegame.dbs.bak.tmp", "savegame.dbs.bak.5f3a9c0e2b71"};
    for (const std::string& name : left) shared.Write(name, std::string("someone else's"));
    PtyOptions options = Options();
    options.folder = shared.path();
    if (c.anotherUser) {
      ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
      for (const std::string& name : left) {
        ASSERT_EQ(chown(shared.File(name).c_str(), 4242, 4242), 0);
        ASSERT_EQ(chmod(shared.File(name).c_str(), 0600), 0);
      }
      ASSERT_EQ(chown(shared.File("savegame.dbs").c_str(), 4244, 4244), 0);
      options.shellCommand = "exec setpriv --reuid=4244 --regid=4244 --clear-groups \"$0\"";
    }
    {
      PtyTerminal t(options);
      OpenEditor(t);
      StepAndSave(t);
      EXPECT_EQ(Leave(t), 0) << Words(t);
    }
    EXPECT_EQ(shared.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
    EXPECT_EQ(shared.Read("savegame.dbs.bak"), image.bytes);
    for (const std::string& name : left) {
      const Bytes kept = shared.Read(name);
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "someone else's") << name;
    }
  }
  if (skipped) GTEST_SKIP() << "the row with another user's files needs root, to make them that user's";
}
}  // namespace
}  // namespace keldoran::testing
