// The party as text through the real binary, with no terminal: --show,
// --export and --import, their words and statuses, round trips on random
// parties that end in the bytes the editor saves, the guards of the save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fields/field_table.h"
#include "program/party_document.h"
#include "tests/e2e/command_run.h"
#include "tests/e2e/save_session.h"

namespace keldoran::testing {
namespace {

class PartyTextE2eTest : public SaveSessionTest {
 protected:
  Captured Run(std::vector<std::string> arguments, std::string input = "",
               std::vector<std::string> environment = {"LANG=C.UTF-8"}, const std::string& where = "") const {
    CommandOptions options;
    options.folder = where.empty() ? folder.path() : where;
    options.arguments = std::move(arguments);
    options.input = std::move(input);
    options.environment = std::move(environment);
    return RunCommand(options);
  }
  // Member k's (from 1) byte at a record offset, in the sample as made.
  int Byte(std::size_t offset, int member = 1) const {
    return image.bytes[static_cast<std::size_t>(image.nameOffset) + 584 * static_cast<std::size_t>(member - 1) + offset];
  }
  void Reset() {
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
  }
};

// Every kind of document: what it writes, what it says, and its status.
TEST_F(PartyTextE2eTest, DocumentsAndTheirWordsAndStatuses) {
  const int str = Byte(record::kAttributes);
  const int strNew = str == 18 ? 17 : str + 1;
  const int kar2 = Byte(record::kAttributes + 7, 2);
  const int kar2New = kar2 == 3 ? 4 : 3;
  const int level = Byte(record::kLevel);
  const std::string strLine = "member 1 TAVISH, STR: " + std::to_string(str) + " -> " + std::to_string(strNew) + "\n";
  const std::string one = "{\"party\": \"TAVISH\", \"members\": [{\"roster\": 1, \"fields\": {";
  const std::string end = "}}]}";
  const std::string nothing = "keldoran: nothing was written\n";
  const std::string all = Run({"--export", "TAVISH"}).out;
  ASSERT_FALSE(all.empty());
  struct Case {
    const char* what;
    std::string document;
    std::vector<std::string> more;  // after --import party.json; or, from "--import" on, all of them
    int status;
    std::string out;
    std::string err;
    bool written;
  };
  const std::string big(kMaxDocumentSize, ' ');
  const Case cases[] = {
      {"the whole export, unchanged", all, {}, 0, "", "", false},
      {"one field as a number", one + "\"STR\": " + std::to_string(strNew) + end, {}, 0, strLine, "", true},
      {"one field as the exported object, of which only the value is read",
       one + "\"STR\": {\"value\": " + std::to_string(strNew) + ", \"text\": \"?\", \"min\": 0, \"max\": 1, \"step\": 9}" + end,
       {}, 0, strLine, "", true},
      {"the same with --dry-run", one + "\"STR\": " + std::to_string(strNew) + end, {"--dry-run"}, 0, strLine, "", false},
      {"a member by its name, the party by --name",
       "{\"members\": [{\"name\": \"MIRELLE\", \"fields\": {\"KAR\": " + std::to_string(kar2New) + "}}]}",
       {"--name", "TAVISH"}, 0,
       "member 2 MIRELLE, KAR: " + std::to_string(kar2) + " -> " + std::to_string(kar2New) + "\n", "", true},
      {"the same values as the record, the level and name too",
       one + "\"STR\": " + std::to_string(str) + ", \"level\": " + std::to_string(level) + ", \"name\": \"TAVISH\"" + end,
       {}, 0, "", "", false},
      {"no party", "{\"members\": []}", {}, 65, "",
       "keldoran: party.json: the document has no \"party\", the name its first member is found by; add it, or give "
       "--name NAME\n" + nothing, false},
      {"no JSON", "{\n  \"party\": \"TAVISH\",\n  \"members\": [,]\n}", {}, 65, "",
       "keldoran: party.json:3:15: not valid JSON: syntax error while parsing value - unexpected ','; expected '[', "
       "'{', or a literal\n" + nothing, false},
      {"an unknown field, after text with an escaped quote and a letter of two bytes",
       "{\"party\": \"TAVISH\",\n \"save\": \"\\\"\u00fc\\\"\", \"members\": [{\"roster\": 1, \"fields\": {\"Strength\": 18}}]}",
       {}, 65, "",
       "keldoran: party.json:2:56: member 1: unknown field \"Strength\"; the manual lists the fields' names\n" + nothing,
       false},
      {"a key twice", "{\"party\": \"TAVISH\", \"party\": \"TAVISH\"}", {}, 65, "",
       "keldoran: party.json:1:21: \"party\" is given twice\n" + nothing, false},
      {"out of range, and the rest of the problems with it",
       one + "\"STR\": 19, \"armor\": -6, \"level\": " + std::to_string(level + 1) + ", \"name\": \"BOB\"" + end, {}, 65,
       "",
       "keldoran: party.json:1:65: member 1 TAVISH, field STR: 19 is out of range (0 to 18)\n"
       "keldoran: party.json:1:78: member 1 TAVISH, field armor: -6 is out of range (-5 to 10)\n"
       "keldoran: party.json:1:91: member 1 TAVISH, field level: " + std::to_string(level + 1) +
           " is not the level the record holds (" + std::to_string(level) + "); the level cannot be changed\n"
       "keldoran: party.json:1:102: member 1 TAVISH, field name: \"BOB\" is not the name the record holds "
       "(\"TAVISH\"); the name cannot be changed\n" + nothing,
       false},
      {"a value of the wrong type", one + "\"STR\": \"18\", \"INT\": 18.0" + end, {}, 65, "",
       "keldoran: party.json:1:65: member 1, field STR: \"18\" is no value; the field is a whole number from 0 to 18, "
       "or an object with its \"value\"\n"
       "keldoran: party.json:1:78: member 1, field INT: 18.0 is no value; the field is a whole number from 0 to 18, "
       "or an object with its \"value\"\n" + nothing,
       false},
      {"a member the party does not have", "{\"party\": \"TAVISH\", \"members\": [{\"roster\": 7}]}", {}, 65, "",
       "keldoran: party.json:1:44: member 7: the party has no member 7 (it has 5)\n" + nothing, false},
      {"a roster number and a name that do not match",
       "{\"party\": \"TAVISH\", \"members\": [{\"roster\": 2, \"name\": \"ZEPH\"}]}", {}, 65, "",
       "keldoran: party.json:1:55: member 2 ZEPH: member 2 of the party is MIRELLE, not ZEPH\n" + nothing, false},
      {"another format", "{\"format\": \"other\"}", {}, 65, "",
       "keldoran: party.json:1:12: \"format\" is \"other\", not \"keldoran-party\"\n" + nothing, false},
      {"another version", "{\"version\": 2}", {}, 65, "",
       "keldoran: party.json:1:13: \"version\" is 2; this program reads version 1\n" + nothing, false},
      {"not an object", "[1]", {}, 65, "",
       "keldoran: party.json:1:1: the document is a list; it must be an object ({...}), as --export writes it\n" +
           nothing,
       false},
      {"a number longer than any", one + "\"STR\": 1" + std::string(200, '0') + end, {}, 65, "",
       "keldoran: party.json:1:65: not valid JSON: a number of more than 100 characters\n" + nothing, false},
      {"too large", "{}" + big, {}, 65, "",
       "keldoran: party.json: larger than 1 MiB, which no party's document is; nothing was written\n", false},
      {"a party that is not there", "{\"party\": \"NOBODY\"}", {}, 1, "",
       "keldoran: 'NOBODY' is not in savegame.dbs.\n", false},
      {"a document that is not there", "", {"--import", "no-such.json"}, 2, "",
       "keldoran: no-such.json: No such file or directory\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    std::vector<std::string> arguments = {"--import", "party.json"};
    if (!c.more.empty() && c.more[0] == "--import") arguments.clear();
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    folder.Write("party.json", c.document);
    Captured run = Run(arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.Read("savegame.dbs") != image.bytes, c.written);
    EXPECT_EQ(Exists("savegame.dbs.bak"), c.written);
    if (c.written) {
      EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
    }
  }
}

// Export, then import of the unchanged document, on random parties: nothing
// is written and the file stays byte for byte as it was.
TEST_F(PartyTextE2eTest, AnUnchangedExportImportsAsNothingOnRandomParties) {
  std::mt19937 random(7);
  const char* const names[] = {"TAVISH", "MIRELLE", "ORBAN", "QUILLA", "ZEPH", "B0RIS", "KAI", "UNA2"};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    sample::Options options;
    options.seed = seed;
    options.leadingBytes = std::uniform_int_distribution<std::size_t>(0, 20000)(random);
    options.trailingBytes = std::uniform_int_distribution<std::size_t>(0, 600)(random);
    options.members.clear();
    const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 7)(random);
    for (std::size_t k = 0; k < count; ++k) options.members.push_back({names[(seed + k) % 8], static_cast<std::uint16_t>(k + 1)});
    const std::vector<std::uint8_t> bytes = sample::MakeSaveFile(options).bytes;
    folder.Write("savegame.dbs", bytes);
    const std::string first = options.members[0].name;
    Captured exported = Run({"--export", first});
    ASSERT_EQ(exported.status, 0) << exported.err;
    Captured imported = Run({"--import", "-"}, exported.out);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "");
    EXPECT_EQ(imported.err, "");
    EXPECT_EQ(folder.Read("savegame.dbs"), bytes);
    EXPECT_FALSE(Exists("savegame.dbs.bak"));
    // The same bytes for the same save.
    EXPECT_EQ(Run({"--export", first}).out, exported.out);
  }
}

// One field changed in an export writes what the editor saves when its keys
// reach the same value: the step's own bytes, the armour's copies, a current
// value lowered to its new maximum, every other byte as it was.
TEST_F(PartyTextE2eTest, OneFieldChangedWritesTheBytesTheEditorSaves) {
  FieldTable table;
  NameTables names;
  BuildFieldTable(table, names);
  for (std::uint32_t seed : {3u, 11u}) {
    sample::Options options;
    options.seed = seed;
    image = sample::MakeSaveFile(options);
    const std::int64_t base = image.nameOffset;
    auto at = [&](std::size_t offset) { return image.bytes[static_cast<std::size_t>(base) + offset]; };
    const int hp = at(record::kHitPoints) | at(record::kHitPoints + 1) << 8;
    const int hpMax = at(record::kHitPointsMax) | at(record::kHitPointsMax + 1) << 8;
    const int armor = static_cast<std::int8_t>(at(record::kArmor));
    const int skill = at(record::kSkills + 33);
    struct Change {
      int field;
      const char* key;
      const char* press;
      int presses;
      int value;
    };
    // The maximum below the current hit points, which follow it down.
    const Change changes[] = {
        {89, "KIRIJITSU", xterm::kRight, 1, skill + 1},
        {8, "armor", xterm::kLeft, 1, armor - 1},
        {12, "hitPointsMax", xterm::kLeft, hpMax - hp + 1, hp - 1},
    };
    for (const Change& change : changes) {
      SCOPED_TRACE(std::to_string(seed) + " " + change.key);
      const FieldDescriptor& row = table[static_cast<std::size_t>(change.field)];
      const int column = ValueColumn(row);
      // The editor: the field selected, its value stepped, Insert, End.
      Reset();
      {
        PtyTerminal t(Options());
        OpenEditor(t);
        for (int field = 2; field <= change.field; ++field) {
          const FieldDescriptor& next = table[static_cast<std::size_t>(field)];
          t.Send(xterm::kDown);
          ASSERT_TRUE(t.WaitFor([&] { return t.Colour(ValueColumn(next), next.row) == 12; }));
        }
        for (int k = 0; k < change.presses; ++k) {
          const std::string before = t.Text(row.row, column, column + 8);
          t.Send(change.press);
          ASSERT_TRUE(t.WaitFor([&] { return t.Text(row.row, column, column + 8) != before; }));
        }
        Insert(t);
        ASSERT_TRUE(SaveEnded(t));
        EXPECT_EQ(Leave(t), 0);
      }
      const Bytes edited = folder.Read("savegame.dbs");
      ASSERT_NE(edited, image.bytes);
      // The import of the export with that one value changed.
      Reset();
      std::string document = Run({"--export", "TAVISH"}).out;
      const std::string from = "\"" + std::string(change.key) + "\": {\n          \"value\": ";
      const std::size_t value = document.find(from);
      ASSERT_NE(value, std::string::npos);
      const std::size_t start = value + from.size();
      document.replace(start, document.find(',', start) - start, std::to_string(change.value));
      Captured run = Run({"--import", "-"}, document);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(folder.Read("savegame.dbs"), edited);
      EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
    }
  }
}

// The game saved after the export: the member's digest no longer matches,
// so nothing is written (116) unless --force.
TEST_F(PartyTextE2eTest, AMemberSavedSinceTheExportIsNotWrittenOverUnlessForced) {
  const std::string document = Run({"--export", "TAVISH"}).out;
  Bytes saved = WithSkillUp(image.bytes, 2, 2);  // the game's save
  folder.Write("savegame.dbs", saved);
  const std::string changed = [&] {
    std::string text = document;
    const std::string from = "\"STR\": {\n          \"value\": ";
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      const std::size_t start = at + from.size();
      text.replace(start, text.find(',', start) - start, "3");
    }
    return text;
  }();
  Captured run = Run({"--import", "-"}, changed);
  EXPECT_EQ(run.status, 116);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "keldoran: savegame.dbs has changed since the document was exported (member 2 MIRELLE): the game or the "
            "editor saved meanwhile; nothing was written. Export the party again, or give --force to write the "
            "document's values over the new ones\n");
  EXPECT_EQ(folder.Read("savegame.dbs"), saved);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
  // With --force every member is written, the document's values over the game's.
  run = Run({"--import", "-", "--force"}, changed);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("member 2 MIRELLE, STR: "), std::string::npos) << run.out;
  EXPECT_EQ(folder.Read("savegame.dbs.bak"), saved);
  const Bytes written = folder.Read("savegame.dbs");
  for (int member = 1; member <= 5; ++member) {
    EXPECT_EQ(written[static_cast<std::size_t>(image.nameOffset) + 584 * (member - 1) + record::kAttributes], 3);
  }
  EXPECT_EQ(written[static_cast<std::size_t>(image.nameOffset) + 584 + 409], Byte(409, 2));
}

// An import while the editor holds the save's lock waits its ten seconds,
// then gives up with 033, nothing written; Ctrl+C ends the wait as SIGINT
// ends a command-line tool.
TEST_F(PartyTextE2eTest, AnImportWhileTheEditorSavesWaitsThenGivesUp) {
  const int str = Byte(record::kAttributes);
  const std::string document = "{\"party\": \"TAVISH\", \"members\": [{\"roster\": 3, \"fields\": {\"STR\": " +
                               std::to_string(str == 1 ? 2 : 1) + "}}]}";
  for (bool interrupted : {false, true}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "waits");
    Reset();
    PtyTerminal editor(SlowCopy(interrupted ? 4000 : 14000));
    const int editorRun = runs;
    OpenEditor(editor);
    Step(editor, 1, 1);
    Insert(editor);
    ASSERT_TRUE(WaitForCall(editorRun, "copy_file_range"));
    CommandOptions options;
    options.folder = folder.path();
    options.arguments = {"--import", "-"};
    options.input = document;
    const auto start = std::chrono::steady_clock::now();
    CommandRun import(options);
    if (interrupted) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      kill(import.Pid(), SIGINT);
    }
    Captured run = import.Finish(20000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (interrupted) {
      EXPECT_EQ(run.status, 128 + SIGINT);
      EXPECT_LT(seconds, 3.0);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.status, 33);
      EXPECT_GE(seconds, 9.5);
      EXPECT_EQ(run.err.rfind("Runtime error 033 at 0014:0012.\nkeldoran: savegame.dbs: another program holds a lock on it", 0), 0u) << run.err;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(SaveEnded(editor, 20000));
    EXPECT_EQ(Leave(editor), 0);
    // The editor's save alone.
    EXPECT_EQ(folder.Read("savegame.dbs"), WithSkillUp(image.bytes, 1));
    EXPECT_EQ(folder.Read("savegame.dbs.bak"), image.bytes);
  }
}

// The options' own wrong arguments: status 2, one line, nothing touched.
TEST_F(PartyTextE2eTest, WrongArgumentsOfTheOptions) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--show"}, "keldoran: --show needs a NAME; try 'keldoran --help'."},
      {{"--import"}, "keldoran: --import needs a FILE; try 'keldoran --help'."},
      {{"--show", "TAVISH", "--export", "TAVISH"}, "keldoran: one of --show, --export and --import only; try 'keldoran --help'."},
      {{"--force", "--show", "TAVISH"}, "keldoran: --force goes with --import; try 'keldoran --help'."},
      {{"--dry-run"}, "keldoran: --dry-run goes with --import; try 'keldoran --help'."},
      {{"--show=TAVISH", "--name", "X"}, "keldoran: --name goes with --import; try 'keldoran --help'."},
      {{"--force=yes"}, "keldoran: unknown argument '--force=yes'; try 'keldoran --help'."},
      {{"--show", "TAVISH", "a", "b"}, "keldoran: one folder only, not also 'b'; try 'keldoran --help'."},
  };
  for (const auto& [arguments, line] : cases) {
    SCOPED_TRACE(line);
    Captured run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line + "\n");
  }
  // --option=VALUE as well as --option VALUE.
  EXPECT_EQ(Run({"--show=TAVISH"}).out, Run({"--show", "TAVISH"}).out);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"equiplis.dat", "savegame.dbs"}));
}

// --show on the game's folder, on a save file of any name and on the
// backup; it reads without a lock, needs no terminal, and writes nothing.
TEST_F(PartyTextE2eTest, ShowReadsAFolderASaveFileOrTheBackup) {
  ScratchFolder elsewhere(false);
  const Captured here = Run({"--show", "TAVISH"});
  ASSERT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(here.err, "");
  EXPECT_EQ(here.out.rfind("Member 1: TAVISH, record at offset 4096\n   1  Name:          TAVISH\n"
                           "   2  Gender:        ", 0), 0u) << here.out;
  EXPECT_NE(here.out.find("\nMember 5: ZEPH, record at offset 6432\n"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = here.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
    EXPECT_LE(end - start, 80u) << here.out.substr(start, end - start);
  }
  EXPECT_EQ(lines, 5u * 90 + 4);
  const int item = Byte(record::ItemNumber(1)) | Byte(record::ItemNumber(1) + 1) << 8;
  char slot[64];
  std::snprintf(slot, sizeof slot, "\n  36  1]             %3d  ", item);
  EXPECT_NE(here.out.find(slot), std::string::npos) << slot;
  // The folder named from elsewhere, a save file by its path, no terminal
  // at all (no TERM, or one with no entry), and a lock held meanwhile.
  const int holder = ::open(folder.File("savegame.dbs").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Run({"--show", "TAVISH", folder.path()}, "", {"TERM="}, elsewhere.path()).out, here.out);
  EXPECT_EQ(Run({"--show", "TAVISH", folder.File("savegame.dbs")}, "", {"TERM=no-such-terminal"}, elsewhere.path()).out,
            here.out);
  ::close(holder);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
  // The backup after an import: it shows the party as it was, and the one
  // changed line is all that diff finds.
  const int str = Byte(record::kAttributes);
  Captured imported = Run({"--import", "-"}, "{\"party\": \"TAVISH\", \"members\": [{\"roster\": 1, \"fields\": "
                                             "{\"STR\": " + std::to_string(str == 18 ? 17 : 18) + "}}]}");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Run({"--show", "TAVISH", "savegame.dbs.bak"}).out, here.out);
  CommandOptions shell;
  shell.folder = folder.path();
  shell.launcher = "bash";
  shell.binary = "-c";
  shell.arguments = {"diff <(\"$0\" --show TAVISH) <(\"$0\" --show TAVISH savegame.dbs.bak)", KeldoranBinary()};
  const Captured diff = RunCommand(shell);
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "17c17\n<   16  STR:           " + std::to_string(str == 18 ? 17 : 18) + "\n---\n>   16  STR:           " +
                          std::to_string(str) + "\n");
  const Captured exported = Run({"--export", "TAVISH", "savegame.dbs.bak"});
  EXPECT_NE(exported.out.find("\"save\": \"savegame.dbs.bak\""), std::string::npos);
}

// Names and item names in the PC's characters are shown as the screen shows
// them, in the locale's encoding, their control bytes escaped; the name to
// look for is typed in the locale's encoding too. Without the item list the
// items have no names.
TEST_F(PartyTextE2eTest, ShowConvertsThePcsCharactersForTheLocale) {
  sample::Options options;
  options.members = {{"\x8eRIK", 3}, {"\x9b" "AX", 2}};
  image = sample::MakeSaveFile(options);
  const std::size_t slot = static_cast<std::size_t>(image.nameOffset) + record::ItemNumber(1);
  image.bytes[slot] = 1;
  image.bytes[slot + 1] = 0;
  folder.Write("savegame.dbs", image.bytes);
  std::string items = sample::MakeItemList();
  items.replace(items.find("\r\n") + 2, 0, "\x9b" "CENT\x1b[31m\x01");
  folder.Write("equiplis.dat", items);
  struct Case {
    std::string lang;
    std::string name;
    std::string member1;
    std::string item;
  };
  const Case cases[] = {
      {"C.UTF-8", "\u00c4RIK", "   1  Name:          \u00c4RIK\n", "  36  1]               1  \u00a2CENT\u2190[31m\u263a"},
      {"C", "\x8eRIK", "   1  Name:          \\x8eRIK\n", "  36  1]               1  \\x9bCENT\\033[31m\\001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    Captured run = Run({"--show", c.name}, "", {"LANG=" + c.lang, "LC_ALL=", "LC_CTYPE="});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Member 1: RIK, record at offset 4096\n" + c.member1), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.item), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find("\x9b" "AX"), std::string::npos);
  }
  // A character the game's names cannot hold is a wrong argument.
  Captured refused = Run({"--show", "\u20acRIK"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "keldoran: '\u20acRIK' holds a character that the game's names cannot hold\n");
  std::remove(folder.File("equiplis.dat").c_str());
  Captured bare = Run({"--show", "\u00c4RIK"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_NE(bare.out.find("\n  36  1]               1\n"), std::string::npos);
  EXPECT_EQ(bare.err, "keldoran: no equiplis.dat (in any case of its letters) in " + folder.path() +
                          "; the items have no names\n");
}

// The editor takes a save file of any name as its argument: that file is
// edited, in its folder, and its backup is its name plus .bak.
TEST_F(PartyTextE2eTest, TheEditorEditsASaveFileNamedOnTheCommandLine) {
  ScratchFolder elsewhere(false);
  folder.Write("mycopy.dbs", image.bytes);
  const Bytes other = WithSkillUp(image.bytes, 5, 3);
  folder.Write("savegame.dbs", other);
  PtyOptions options = Options();
  options.folder = elsewhere.path();
  options.arguments = {folder.File("mycopy.dbs")};
  PtyTerminal t(options);
  OpenEditor(t);
  StepAndSave(t);
  EXPECT_EQ(Leave(t), 0);
  EXPECT_EQ(folder.Read("mycopy.dbs"), WithSkillUp(image.bytes, 1));
  EXPECT_EQ(folder.Read("mycopy.dbs.bak"), image.bytes);
  EXPECT_EQ(folder.Read("savegame.dbs"), other);
  EXPECT_FALSE(Exists("savegame.dbs.bak"));
}

}  // namespace
}  // namespace keldoran::testing
