#include "program/program_flow.h"
#include "program/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include <cstdio>
#ifdef _WIN32
#include <windows.h>

#include "failure/windows/utf16.h"
#endif

#include "console/signals.h"
#include "savedata/platform.h"
#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_device.h"
#include "tools/sample.h"

namespace keldoran {
namespace {

using testing::RowText;

class ProgramFlowTest : public ::testing::Test {
 protected:
  void WriteSample() { ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{})); }
  int Run() { return RunProgram(console, files); }
  const Screen& screen() const { return console.screen; }

  testing::ScratchFolder folder;
  // Members are built from top to bottom, so the device must stand before the console and ops
  // before files, which are constructed from them.
  testing::ScriptedDevice device;
  Console console{device};
  testing::FaultyFiles ops;
  GameFiles files{ops};
};

TEST_F(ProgramFlowTest, TitleAndPromptStandWhereTheyBelong) {
  // There is no Enter in the script, so the run stops with an exception when it asks for a third
  // key. The screen is then as it was while the prompt waited.
  device.Type("AB");
  EXPECT_THROW(Run(), testing::ScriptExhausted);
  EXPECT_EQ(RowText(screen(), 1, 31, 48), "MOLBEK Presents...");
  EXPECT_EQ(screen().At(31, 1).attribute, 11);
  EXPECT_EQ(RowText(screen(), 7, 29, 50), "-----> KELDORAN <-----");
  EXPECT_EQ(screen().At(29, 7).attribute, 14);
  EXPECT_EQ(RowText(screen(), 9, 18, 62), "CRUSADERS OF THE DARK SAVANT character editor");
  EXPECT_EQ(screen().At(62, 9).attribute, 12);
  EXPECT_EQ(RowText(screen(), 20, 1, 78),
            "Please enter the name of your first character in your party (must be in CAPS) ");
  // The prompt's arrow takes 12 columns, so the typed letters stand at 13 and 14 and the cursor at
  // 15.
  EXPECT_EQ(RowText(screen(), 21, 1, 15), "    ----->: AB ");
  EXPECT_EQ(screen().At(13, 21).attribute, 7);
  EXPECT_EQ(screen().cursorColumn, 15);
  EXPECT_EQ(ops.Calls(testing::Op::Open), 0);  // nothing opened before Enter
}

TEST_F(ProgramFlowTest, NotFoundHidesPleaseWaitAndEndsAfterEnter) {
  WriteSample();
  device.Type("tavish").Code(keys::kEnter).Type("xy").Code(keys::kEnter);
  std::vector<std::string> words;
  EXPECT_EQ(RunProgram(console, files, &words), 0);
  EXPECT_EQ(words, std::vector<std::string>{"keldoran: 'tavish' is not in savegame.dbs; the game stores names in capitals."});
  EXPECT_EQ(RowText(screen(), 23, 29, 50), "Character Not Found!!!");
  EXPECT_EQ(RowText(screen(), 23, 51, 52), "xy");  // the wait for Enter echoes there
  EXPECT_EQ(RowText(screen(), 23, 1, 28), std::string(28, ' '));
  EXPECT_EQ(screen().At(29, 23).attribute, 0x8F);
  EXPECT_EQ(screen().At(51, 23).attribute, 0x8F);
  EXPECT_EQ(ops.openFiles(), 0);
}

TEST_F(ProgramFlowTest, AMissingSaveFileFailsWithCode2WhilePleaseWaitShows) {
  // No sample is written here, so the search fails when it opens the save file. The failure leaves
  // Run as an exception, and row 23 keeps what it showed.
  device.Type("TAVISH").Code(keys::kEnter);
  EXPECT_EQ(testing::FailureCode([&] { Run(); }), 2);
  EXPECT_EQ(RowText(screen(), 23, 35, 45), "PLEASE WAIT");
  EXPECT_EQ(screen().At(35, 23).attribute, 0x8F);
  // Shown before the search starts, not left for later.
  EXPECT_EQ(RowText(device.shown, 23, 35, 45), "PLEASE WAIT");
}

TEST_F(ProgramFlowTest, FoundPathRunsTheEditorAndShowsTheClosingScreen) {
  WriteSample();
  std::vector<std::uint8_t> before = folder.Read("savegame.dbs");
  // End leaves the editor with nothing changed, so the save file must stay the same byte for byte.
  // The closing screen then echoes "bye" until the second Enter.
  device.Type("TAVISH").Code(keys::kEnter).Press(keys::kEnd).Type("bye").Code(keys::kEnter);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(RowText(screen(), 3, 23, 57), "Questions?  Comments?  Suggestions?");
  EXPECT_EQ(RowText(screen(), 5, 8, 25), "Please write to...");
  EXPECT_EQ(screen().At(8, 5).attribute, 10);
  EXPECT_EQ(RowText(screen(), 8, 30, 39), "c/o MOLBEK");
  EXPECT_EQ(screen().At(30, 8).attribute, 12);
  // The colour changes inside the line: "c/o " takes columns 30 to 33, and the next word starts at
  // 34.
  EXPECT_EQ(screen().At(34, 8).attribute, 11);
  // The last column is 30 + length - 1, so the check follows the constant if its length changes.
  EXPECT_EQ(RowText(screen(), 7, 30, 29 + static_cast<int>(std::string(kContactName).size())), kContactName);
  // "Thank You.." fills columns 50 to 60, so the echo starts at 61.
  EXPECT_EQ(RowText(screen(), 20, 50, 63), "Thank You..bye");
  EXPECT_EQ(screen().At(61, 20).attribute, 14);
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 21);
  EXPECT_EQ(folder.Read("savegame.dbs"), before);
  EXPECT_EQ(ops.openFiles(), 0);
}

// An item list whose lines end in line feeds alone (as an unpacker converts
// it) is read as one line, so no item has a name; the run says so after its
// end, once, with how to convert it, whichever way it ends, the list found
// under the name it has. The screen shows nothing of it.
TEST_F(ProgramFlowTest, AnItemListWithLineFeedsOnlyIsNamedAfterTheEnd) {
  struct Case {
    const char* name;
    std::string list;
    std::function<void(testing::ScriptedDevice&)> keys;
    std::vector<std::string> words;  // without the hint
  };
  const std::string hint = LineEndsHint("EQUIPLIS.DAT");
  const Case cases[] = {
      {"the closing screen", "NONE\nSWORD\nAXE\n",
       [](testing::ScriptedDevice& d) { d.Type("TAVISH").Code(keys::kEnter).Press(keys::kEnd).Code(keys::kEnter); }, {}},
      {"the interrupt key", "NONE\nSWORD\n",
       [](testing::ScriptedDevice& d) { d.Type("TAVISH").Code(keys::kEnter).Interrupt(); }, {}},
      {"a list with its carriage returns", "NONE\r\nSWORD\r\n",
       [](testing::ScriptedDevice& d) { d.Type("TAVISH").Code(keys::kEnter).Press(keys::kEnd).Code(keys::kEnter); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSample();
    std::remove("equiplis.dat");
    folder.Write("EQUIPLIS.DAT", c.list);
    testing::ScriptedDevice script;
    Console run{script};
    c.keys(script);
    testing::FaultyFiles files;
    const Ending ending = RunToTheEnd(run, files);
    const bool converted = c.list.find('\r') == std::string::npos;
    EXPECT_EQ(ending.words, converted ? std::vector<std::string>{hint} : std::vector<std::string>{});
    EXPECT_EQ(ending.status, c.name == std::string("the interrupt key") ? 255 : 0);
  }
  // After the words of a failure, and only once.
  WriteSample();
  std::remove("equiplis.dat");
  folder.Write("EQUIPLIS.DAT", std::string("NONE\nSWORD\n"));
  testing::ScriptedDevice script;
  Console run{script};
  script.Type("TAVISH").Code(keys::kEnter).Then([] { std::remove("savegame.dbs"); }).Press(keys::kInsert);
  testing::FaultyFiles files;
  const Ending failed = RunToTheEnd(run, files);
  EXPECT_EQ(failed.status, 2);
  ASSERT_GE(failed.words.size(), 2u);
  EXPECT_EQ(failed.words.back(), hint);
  EXPECT_EQ(std::count(failed.words.begin(), failed.words.end(), hint), 1);
#ifndef _WIN32
  EXPECT_EQ(hint, "keldoran: EQUIPLIS.DAT has line feeds but no carriage returns, so no item names could be shown; "
                  "convert it: unix2dos EQUIPLIS.DAT (or: sed -i 's/$/\\r/' EQUIPLIS.DAT)");
#endif
}

TEST_F(ProgramFlowTest, AMissingItemListFailsWithCode2AfterTheName) {
  WriteSample();
  // The name is relative, so this counts on the scratch folder being the working directory. The
  // save file stays, so the name is found and the failure comes from the item list.
  std::remove("equiplis.dat");
  device.Type("TAVISH").Code(keys::kEnter);
  EXPECT_EQ(testing::FailureCode([&] { Run(); }), 2);
  EXPECT_EQ(RowText(screen(), 23, 35, 45), "PLEASE WAIT");
}

TEST_F(ProgramFlowTest, SaveFileThatIsADirectoryGivesCode5) {
  // The name exists but cannot be opened as a file, which must give 5 and not the 2 of a missing
  // file.
  ASSERT_TRUE(std::filesystem::create_directory("savegame.dbs"));
  device.Type("TAVISH").Code(keys::kEnter);
  EXPECT_EQ(testing::FailureCode([&] { Run(); }), 5);
}

TEST_F(ProgramFlowTest, TheReportIsWrittenAtTheCursorWithALineEnd) {
  MoveCursor(console, 46, 23);
  SetColour(console, 0x8F);
  ReportRuntimeError(console, IoFailure{2, {Activity::kSearch, Call::kOpen}, ENOENT});
  // The code 2 is written with three digits. The text has 31 characters from column 46, so it ends
  // at 76, and the last four cells checked are blank.
  EXPECT_EQ(RowText(screen(), 23, 46, 80), "Runtime error 002 at 0010:0001.    ");
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 24);
}

// A game file not found says where it was looked for and that any case was
// tried; a save that may not be written says how to make it writable; any
// other failure, or a later open, has no such line.
TEST(AdviceTest, SaysWhereAGameFileWasLookedForAndWhatToDo) {
  testing::FaultyFiles ops;
  GameFiles files(ops);
  files.saveFile = "SAVEGAME.DBS";
#ifdef _WIN32
  const int notFound = 2;
  const int denied = 5;
#else
  const int notFound = ENOENT;
  const int denied = EROFS;
#endif
  // What the names hold in each case, as the system would tell.
  FileFacts writeOnly, immutable, appendOnly, readOnly, folder, othersFile;
  for (FileFacts* facts : {&writeOnly, &immutable, &appendOnly, &readOnly, &folder, &othersFile}) facts->exists = true;
  writeOnly.readable = false;
  immutable.immutable = true;
  appendOnly.appendOnly = true;
  readOnly.writable = false;
  folder.folder = true;
  othersFile.otherOwner = true;
  FileFacts writableFolder;
  writableFolder.exists = writableFolder.folder = true;
  FileFacts readOnlyFolder = writableFolder;
  readOnlyFolder.writable = false;
  struct Case {
    CallSite site;
    int error;
    const char* path;
    std::map<std::string, FileFacts> facts;
    std::string advice;
  };
  const CallSite searchOpen{Activity::kSearch, Call::kOpen};
  const CallSite backupCreate{Activity::kBackup, Call::kCreate};
  const CallSite backupRename{Activity::kBackup, Call::kRename};
  const Case cases[] = {
      {searchOpen, notFound, "savegame.dbs", {},
       "keldoran: no savegame.dbs (in any case of its letters) in /home/u/dos; start keldoran in the game's own "
       "folder, or name it: keldoran FOLDER"},
      {{Activity::kItemList, Call::kOpen}, notFound, "equiplis.dat", {},
       "keldoran: no equiplis.dat (in any case of its letters) in /home/u/dos; start keldoran in the game's own "
       "folder, or name it: keldoran FOLDER"},
      {searchOpen, denied, "SAVEGAME.DBS", {{"SAVEGAME.DBS", readOnly}, {".", writableFolder}},
       "keldoran: SAVEGAME.DBS may not be written: " + MakeWritableAdvice("SAVEGAME.DBS")},
      // A game copied from a CD: its folder takes no new file (the backup) either.
      {searchOpen, denied, "SAVEGAME.DBS", {{"SAVEGAME.DBS", readOnly}, {".", readOnlyFolder}},
       "keldoran: SAVEGAME.DBS may not be written: " + MakeWritableAdvice("SAVEGAME.DBS", "/home/u/dos")},
      {searchOpen, denied, "SAVEGAME.DBS", {{"SAVEGAME.DBS", writeOnly}},
       "keldoran: SAVEGAME.DBS may not be read: " + MakeReadableAdvice("SAVEGAME.DBS")},
      {searchOpen, denied, "SAVEGAME.DBS", {{"SAVEGAME.DBS", immutable}},
       "keldoran: SAVEGAME.DBS is marked immutable: " + ClearFlagAdvice("SAVEGAME.DBS", true)},
      {searchOpen, denied, "SAVEGAME.DBS", {{"SAVEGAME.DBS", appendOnly}},
       "keldoran: SAVEGAME.DBS is marked append-only: " + ClearFlagAdvice("SAVEGAME.DBS", false)},
      {backupCreate, denied, "the temporary copy of SAVEGAME.DBS.bak", {},
       "keldoran: the backup cannot be made in /home/u/dos, which takes no new files: " +
           MakeFolderWritableAdvice("/home/u/dos")},
      {backupRename, denied, "SAVEGAME.DBS.bak", {{"SAVEGAME.DBS.bak", folder}},
       "keldoran: SAVEGAME.DBS.bak is a folder, where the backup goes: move it away (for example to "
       "SAVEGAME.DBS.bak.old) and save again"},
      {backupRename, denied, "SAVEGAME.DBS.bak", {{"SAVEGAME.DBS.bak", othersFile}},
       "keldoran: SAVEGAME.DBS.bak is another user's, and in /home/u/dos only they (or root) may replace it: have "
       "them remove it, and save again"},
      {{Activity::kRoster, Call::kOpen}, notFound, "savegame.dbs", {}, ""},
      {{Activity::kSearch, Call::kRead}, denied, "savegame.dbs", {}, ""},
      {{Activity::kItemList, Call::kOpen}, denied, "equiplis.dat", {}, ""},
      {backupRename, denied, "SAVEGAME.DBS.bak", {{"SAVEGAME.DBS.bak", readOnly}}, ""},
  };
  for (const Case& c : cases) {
    IoFailure failure{2, c.site, c.error};
    failure.path = c.path;
    ops.facts = c.facts;
    EXPECT_EQ(Advice(failure, files, "/home/u/dos"), c.advice) << c.path;
  }
}

// The capitals are mentioned only where the typed name has small letters; the
// name is shown as the screen showed it, in the locale's encoding.
TEST(NotFoundHintTest, NamesTheNameAndTheFile) {
  // With the flag true, byte 0x9B becomes the two UTF-8 bytes C2 A2. With it false, bytes outside
  // plain printable text are written as escapes: 0x9B as \x9b and 0x7F as \177. An empty name,
  // blanks and digits bring no word about capitals.
  const std::tuple<const char*, const char*, bool, const char*> cases[] = {
      {"TAVISH", "SAVEGAME.DBS", true, "keldoran: 'TAVISH' is not in SAVEGAME.DBS."},
      {"Tavish", "savegame.dbs", true, "keldoran: 'Tavish' is not in savegame.dbs; the game stores names in capitals."},
      {"", "savegame.dbs", true, "keldoran: '' is not in savegame.dbs."},
      {" TAV 2", "savegame.dbs", true, "keldoran: ' TAV 2' is not in savegame.dbs."},
      {"\x9bX", "savegame.dbs", true, "keldoran: '\xc2\xa2X' is not in savegame.dbs."},  // the PC's cent sign
      {"\x9bX\x7f", "savegame.dbs", false, "keldoran: '\\x9bX\\177' is not in savegame.dbs."},
  };
  for (auto [typed, file, utf8, line] : cases) EXPECT_EQ(NotFoundHint(typed, file, utf8), line);
}

}  // namespace
}  // namespace keldoran

namespace keldoran {
namespace {

// A fault of the program's own that reaches the top still ends in one line
// in words, as an abort, so that the entry gives the terminal back first.
TEST(ProgramEndingTest, AnyOtherExceptionEndsAsAnAbortWithOneLine) {
  struct Case {
    std::function<void()> fault;
    const char* words;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("no such table"); }, "keldoran: internal error (no such table)"},
      {[] { throw std::bad_alloc(); }, "keldoran: out of memory"},
      {[] { throw 42; }, "keldoran: internal error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    testing::ScratchFolder folder;
    testing::ScriptedDevice device;
    Console console{device};
    testing::FaultyFiles files;
    device.Then(c.fault);
    Ending ending = RunToTheEnd(console, files);
    EXPECT_EQ(ending.signal, SIGABRT);
    EXPECT_EQ(ending.status, 128 + SIGABRT);
    EXPECT_EQ(ending.words, std::vector<std::string>{c.words});
    EXPECT_TRUE(ending.report.empty());
  }
}

}  // namespace
}  // namespace keldoran

#ifdef _WIN32
namespace keldoran {
namespace {

// Names outside the code page (this test program has none but its own):
// the folder entered and told, and a file in it opened, listed, found under
// its stored name, made beside, renamed and removed.
TEST(WindowsNamesTest, NamesOutsideTheCodePageReachTheSystem) {
  testing::ScratchFolder scratch;
  const std::string folder = "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u041a\u0438\u0440 \u6f22\u5b57";
  ASSERT_TRUE(CreateDirectoryW(Utf16(folder).c_str(), nullptr));
  std::string why;
  ASSERT_TRUE(EnterGameFolder(folder.c_str(), &why)) << why;
  const std::string current = CurrentFolder();
  ASSERT_GE(current.size(), folder.size());
  EXPECT_EQ(current.substr(current.size() - folder.size() - 1), "\\" + folder);

  const std::string file = "\u03a3\u03b1 \u6f22 SAVE.DBS";
  HANDLE made = CreateFileW(Utf16(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  SystemFileOps files;
  std::string asked = "\u03a3\u03b1 \u6f22 save.dbs";
  int fd = -1;
  ASSERT_EQ(files.Open(asked.c_str(), true, &fd), 0);
  EXPECT_EQ(files.Close(fd), 0);
  EXPECT_TRUE(files.StoredName(asked.c_str(), &asked));
  EXPECT_EQ(asked, file);
  std::vector<std::string> names;
  EXPECT_EQ(files.List(".", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{file});
  std::string temporary;
  ASSERT_EQ(files.CreateTemporary(file.c_str(), &fd, &temporary), 0);
  EXPECT_EQ(temporary.substr(0, file.size() + 1), file + ".");
  EXPECT_EQ(files.Close(fd), 0);
  EXPECT_EQ(files.Rename(temporary.c_str(), (file + ".bak").c_str()), 0);
  EXPECT_EQ(files.Remove((file + ".bak").c_str()), 0);
  EXPECT_EQ(files.Remove(file.c_str()), 0);
  EXPECT_EQ(files.List(".", &names), 0);
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(EnterGameFolder(scratch.path().c_str(), &why)) << why;
}

}  // namespace
}  // namespace keldoran
#endif
