// Whole editing sessions through the real binary in a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "savedata/character_record.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Member 1 with every shown value set here, so that the screen can be written down by hand.
void SetKnownValues(std::uint8_t* at) {
  using namespace record;
  CharacterRecord r;
  std::copy_n(at, kRecordSize, r.bytes.begin());
  const char name[7] = {'T', 'A', 'V', 'I', 'S', 'H', 0};
  std::copy_n(name, 7, r.bytes.begin());
  r.bytes[kGender] = 1;
  r.bytes[kRace] = 2;
  r.bytes[kOccupation] = 8;
  SetU16(r, kLevel, 7);
  SetI32(r, kExperience, 91632);
  SetI32(r, kGold, 45630);
  r.bytes[kArmor] = 1;
  SetU16(r, kAge, 57);
  SetU16(r, kLife, 6);
  SetU16(r, kHitPoints, 80);
  SetU16(r, kHitPointsMax, 132);
  SetU16(r, kStamina, 34);
  SetU16(r, kStaminaMax, 39);
  SetI32(r, kMks, 4170);
  const std::uint8_t attributes[8] = {16, 12, 11, 17, 8, 14, 13, 15};
  std::copy_n(attributes, 8, r.bytes.begin() + kAttributes);
  SetU16(r, SpellCurrent(0), 3);
  SetU16(r, SpellMaximum(0), 10);
  for (std::size_t slot = 1; slot <= 20; ++slot) SetU16(r, ItemNumber(slot), slot == 1 ? 489 : 0);
  for (std::size_t i = 0; i < kSkillCount; ++i) r.bytes[kSkills + i] = 0;
  r.bytes[kSkills + 1] = 40;   // SWORD
  r.bytes[kSkills + 33] = 99;  // KIRIJITSU
  std::copy(r.bytes.begin(), r.bytes.end(), at);
}

class EditorE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample::Options options;
    options.leadingBytes = 1000;
    image = sample::MakeSaveFile(options);
    SetKnownValues(image.bytes.data() + image.nameOffset);
    folder.Write("savegame.dbs", image.bytes);
    folder.Write("equiplis.dat", sample::MakeItemList());
  }
  PtyOptions Options(const std::string& term = "xterm-256color") const {
    PtyOptions options;
    options.folder = folder.path();
    options.term = term;
    return options;
  }
  static void OpenEditor(PtyTerminal& t) {
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT   [INS] SAVE   [TAB] CHOOSE CHARACTER   [END] EXIT"));
    ASSERT_TRUE(t.WaitFor([&] { return t.Colour(13, 1) == 12; }));  // field 1 selected
    t.Settle(100);
  }
  // Sends keys and waits until the screen has taken them in: output has come
  // and then stopped (every key used here changes the screen).
  static void Keys(PtyTerminal& t, std::initializer_list<const char*> keys) {
    std::size_t before = t.BytesReceived();
    for (const char* key : keys) t.Send(key);
    t.WaitFor([&] { return t.BytesReceived() > before; }, 5000);
    t.Settle(150);
  }
  std::int64_t Offset(int member) const { return image.nameOffset + 584 * (member - 1); }

  ScratchFolder folder{false};
  sample::SaveImage image;
};

TEST_F(EditorE2eTest, AWholeSession) {
  PtyTerminal t(Options());
  OpenEditor(t);

  // The first member's screen, cell by cell in rows 1 to 7, with colours:
  // labels light cyan, values light grey, the selected name light red.
  struct Span {
    int row, column;
    const char* text;
    int colour;
  };
  const Span spans[] = {
      {1, 1, "Name:       ", 11}, {1, 13, "TAVISH ", 12}, {1, 23, "Level:  ", 11},
      {1, 31, "        7", 7},    {1, 58, "SKILLS", 6},   {2, 1, "Gender:     ", 11}, {2, 13, "FEMALE", 7},
      {2, 23, "Exp:    ", 11},    {2, 31, "    91632", 7}, {3, 1, "Race:       ", 11}, {3, 13, "DWARF     ", 7},
      {3, 23, "Gold:   ", 11},    {3, 31, "    45630", 7}, {3, 45, "WAND & DAGGER ", 6}, {3, 59, "  0", 7},
      {3, 63, "NINJUTSU      ", 6}, {3, 77, "  0", 7},    {4, 1, "Occupation: ", 11}, {4, 13, "VALKYRI   ", 7},
      {4, 23, "Armor:  ", 11},    {4, 31, "        1", 7}, {4, 45, "SWORD         ", 6}, {4, 59, " 40", 7},
      {6, 1, "Age:  ", 11},       {6, 7, " 40", 7},       {6, 12, "HP:   ", 11},     {6, 18, "  80", 7},
      {6, 22, "/", 11},           {6, 23, " 132", 7},     {6, 29, "MKS: ", 11},      {6, 34, "  4170", 7},
      {7, 1, "Life: ", 11},       {7, 7, "  6", 7},       {7, 12, "Stam: ", 11},     {7, 18, "  34", 7},
      {7, 22, "/", 11},           {7, 23, "  39", 7},     {9, 1, "STR: ", 11},       {9, 6, "16", 7},
      {9, 16, "SPELLS", 10},      {9, 32, "EQUIPMENT", 13}, {11, 11, "Fire:   ", 10}, {11, 19, "   3", 7},
      {11, 23, "/", 10},          {11, 24, "  10", 7},    {11, 29, "1] ", 13},       {11, 32, "489", 7},
      {19, 63, "KIRIJITSU     ", 6}, {19, 77, " 99", 7},  {18, 8, "TAVISH", 12},     {19, 8, "MIRELLE", 9},
      {22, 8, "ZEPH", 9},         {23, 56, "(c) 2026 MOLBEK", 8}, {25, 3, "(CTRL) ARROW KEYS EDIT", 14},
  };
  for (const Span& s : spans) {
    int length = static_cast<int>(std::string(s.text).size());
    EXPECT_EQ(t.Text(s.row, s.column, s.column + length - 1), s.text) << "row " << s.row;
    for (int c = s.column; c < s.column + length; ++c) {
      EXPECT_EQ(t.Colour(c, s.row), s.colour) << "row " << s.row << " column " << c;
      EXPECT_EQ(t.Background(c, s.row), 0) << "row " << s.row << " column " << c;
      EXPECT_FALSE(t.Blink(c, s.row));
    }
  }
  EXPECT_EQ(t.Text(5, 1, 44), std::string(44, ' '));
  EXPECT_EQ(t.Text(5, 45, 80), "AXE             0 REFLEXTION      0 ");
  EXPECT_EQ(t.Text(22, 26, 54), std::string(29, ' '));
  EXPECT_EQ(t.CursorColumn(), 13);
  EXPECT_EQ(t.CursorRow(), 1);

  // Gold: one step and ten steps up.
  Keys(t, {xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown});
  EXPECT_EQ(t.Colour(39, 3), 12);
  EXPECT_EQ(t.CursorColumn(), 31);
  EXPECT_EQ(t.CursorRow(), 3);
  Keys(t, {xterm::kRight, xterm::kCtrlRight});
  EXPECT_EQ(t.Text(3, 31, 39), "    46730");
  // The last skill: one step up, then a refused ten steps.
  Keys(t, {xterm::kPgDn, xterm::kRight, xterm::kCtrlRight});
  EXPECT_EQ(t.Text(19, 77, 79), "100");
  EXPECT_EQ(t.Text(23, 36, 43), "ERROR!!!");
  EXPECT_TRUE(t.Blink(36, 23));
  EXPECT_EQ(t.Colour(36, 23), 15);

  Keys(t, {xterm::kInsert});
  EXPECT_EQ(t.Text(23, 36, 41), "SAVING");
  EXPECT_TRUE(t.Blink(36, 23));
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);  // nothing written during the wait
  ASSERT_TRUE(t.WaitForText(23, 36, "      ", 8000));

  Bytes expected = image.bytes;
  SetI32(expected.data() + Offset(1) + record::kGold, 46730);
  expected[static_cast<std::size_t>(Offset(1)) + record::kSkills + 33] = 100;
  EXPECT_EQ(folder.Read("savegame.dbs"), expected);

  // Tab to the second member: the chooser blinks, Enter loads, the field stays selected.
  Keys(t, {xterm::kTab});
  EXPECT_TRUE(t.Blink(8, 18));
  EXPECT_EQ(t.Colour(8, 18), 12);
  Keys(t, {xterm::kDown});
  EXPECT_TRUE(t.Blink(8, 19));
  EXPECT_FALSE(t.Blink(8, 18));
  Keys(t, {xterm::kEnter});
  EXPECT_EQ(t.Text(1, 13, 19), "MIRELLE");
  EXPECT_EQ(t.Colour(8, 19), 12);
  EXPECT_FALSE(t.Blink(8, 19));
  EXPECT_EQ(t.Colour(77, 19), 12);  // field 89 still selected
  EXPECT_EQ(t.CursorColumn(), 77);
  EXPECT_EQ(t.CursorRow(), 19);

  Keys(t, {xterm::kEnd});
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(folder.Read("savegame.dbs"), expected);
}

TEST_F(EditorE2eTest, EndWithoutInsertLeavesTheFileByteIdentical) {
  PtyTerminal t(Options());
  OpenEditor(t);
  Keys(t, {xterm::kDown, xterm::kDown, xterm::kRight, xterm::kPgDn, xterm::kLeft, xterm::kTab, xterm::kDown,
           xterm::kEnter, xterm::kRight, "O"});
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
}

TEST_F(EditorE2eTest, KeysUnderOtherTerminalTypes) {
  struct Case {
    const char* term;
    const char* ctrlRight;
    const char* ctrlLeft;
    const char* end;
  };
  const Case cases[] = {
      {"screen", "\x1b[1;5C", "\x1b[1;5D", "\x1b[4~"},
      {"tmux-256color", "\x1b[1;5C", "\x1b[1;5D", "\x1b[4~"},
      {"rxvt-unicode", "\x1bOc", "\x1bOd", "\x1b[8~"},
      {"linux", "\x1b[1;5C", "\x1b[1;5D", "\x1b[4~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtyTerminal t(Options(c.term));
    OpenEditor(t);
    Keys(t, {"PPPPPP"});  // gold
    Keys(t, {c.ctrlRight, c.ctrlRight, c.ctrlLeft});
    EXPECT_EQ(t.Text(3, 31, 39), "    46630");
    Keys(t, {c.end});
    EXPECT_TRUE(t.WaitForText(20, 50, "Thank You.."));
    t.Send("\r");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

TEST_F(EditorE2eTest, InterruptDuringTheEditorEndsWith255AndSavesNothing) {
  PtyTerminal t(Options());
  OpenEditor(t);
  Keys(t, {xterm::kDown, xterm::kRight});
  t.Send(xterm::kInterrupt);
  EXPECT_EQ(t.WaitExit(), 255);
  // At the cursor, over the value of field 2; then, below the editor's last
  // row, the screen scrolls up once.
  EXPECT_EQ(t.Text(1, 13, 18), "^CMALE");
  EXPECT_EQ(t.Text(24, 3, 24), "(CTRL) ARROW KEYS EDIT");
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
}

// The PC's sixteen colours in every palette a terminal may have: 24-bit
// (from the entry or from COLORTERM), 256, 16 and 8 colours; read back cell
// by cell, the editor's screen is the same in each, on black throughout.
TEST_F(EditorE2eTest, EveryPaletteShowsThePcColours) {
  PtyTerminal reference(Options());
  OpenEditor(reference);
  const std::string expected = reference.Snapshot();
  struct Case {
    const char* term;
    const char* colourTerm;  // null: not set
    const char* brown;       // how "SKILLS" gets its colour; null: no such form
    const char* never;
  };
  const Case cases[] = {
      {"xterm-direct", nullptr, "\x1b[38;2;170;85;0m", "\x1b[38;5;"},
      {"xterm-256color", "truecolor", "\x1b[38;2;170;85;0m", "\x1b[38;5;"},
      {"xterm-256color", "24bit", "\x1b[38;2;170;85;0m", "\x1b[38;5;"},
      {"xterm-256color", "yes", "\x1b[38;5;130m", "\x1b[38;2;"},
      {"xterm-16color", nullptr, "\x1b[33m", "\x1b[38;"},
      {"xterm", nullptr, "\x1b[33m", "\x1b[38;"},
      {"xterm", "truecolor", "\x1b[38;2;170;85;0m", "\x1b[38;5;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + (c.colourTerm != nullptr ? c.colourTerm : ""));
    PtyOptions options = Options(c.term);
    if (c.colourTerm != nullptr) options.environment.push_back(std::string("COLORTERM=") + c.colourTerm);
    PtyTerminal t(options);
    OpenEditor(t);
    EXPECT_EQ(t.Snapshot(), expected);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(t.Background(column, row), 0) << column << "," << row;
      }
    }
    EXPECT_NE(t.Received().find(c.brown), std::string::npos);
    EXPECT_EQ(t.Received().find(c.never), std::string::npos);
    t.Send(xterm::kInterrupt);
    EXPECT_EQ(t.WaitExit(), 255);
  }
  reference.Send(xterm::kInterrupt);
  EXPECT_EQ(reference.WaitExit(), 255);
}

// A terminal left outside keypad-transmit mode sends ESC [ 4 h for Insert
// (st does); the editor saves on it as on the entry's own Insert string.
TEST_F(EditorE2eTest, InsertOutsideKeypadModeSaves) {
  PtyTerminal t(Options("st-256color"));
  OpenEditor(t);
  Keys(t, {"\x1b[4h"});
  EXPECT_EQ(t.Text(23, 36, 41), "SAVING");
  ASSERT_TRUE(t.WaitForText(23, 36, "      ", 8000));
  t.Send(xterm::kInterrupt);
  EXPECT_EQ(t.WaitExit(), 255);
}

// Figures for the closing note, printed, not asserted: bytes for one step of a
// three-digit value against the full paint, and the time to the painted editor.
TEST_F(EditorE2eTest, Figures) {
  PtyTerminal t(Options());
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Settle(100);
  std::size_t before = t.BytesReceived();
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  t.Settle(200);
  std::size_t fullPaint = t.BytesReceived() - before;
  Keys(t, {xterm::kPgUp});
  for (int i = 0; i < 11; ++i) Keys(t, {xterm::kDown});  // field 12, HP maximum 132
  before = t.BytesReceived();
  Keys(t, {xterm::kRight});
  std::size_t oneStep = t.BytesReceived() - before;
  std::string sent = t.Received().substr(before);
  for (char& c : sent) {
    if (c == '\x1b') c = '~';
  }
  std::cout << "[figure] sent: " << sent << "\n";
  EXPECT_EQ(t.Text(6, 23, 26), " 133");
  std::cout << "[figure] bytes for one Right on a three-digit value: " << oneStep
            << "; for the full editor paint: " << fullPaint << "\n";
  ::testing::Test::RecordProperty("bytes_one_step", static_cast<int>(oneStep));

  ScratchFolder big(false);
  sample::Options options;
  options.leadingBytes = 1024 * 1024 - 5 * 584 - 100;
  sample::SaveImage image1 = sample::MakeSaveFile(options);
  big.Write("savegame.dbs", image1.bytes);
  big.Write("equiplis.dat", sample::MakeItemList());
  PtyOptions bigOptions = Options();
  bigOptions.folder = big.path();
  PtyTerminal b(bigOptions);
  ASSERT_TRUE(b.WaitForText(21, 5, "----->: "));
  b.Send("TAVISH");
  ASSERT_TRUE(b.WaitForText(21, 13, "TAVISH"));
  auto start = std::chrono::steady_clock::now();
  b.Send("\r");
  ASSERT_TRUE(b.WaitFor([&] { return b.Text(25, 3, 8) == "(CTRL)" && b.Colour(13, 1) == 12; }));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::cout << "[figure] Enter on the name to the painted editor, 1 MiB save file: " << ms << " ms\n";
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

// On a PC every Alt combination is an extended key that no screen acts on:
// none of them moves, steps, saves or chooses, and the prompt ignores them.
TEST_F(EditorE2eTest, AltCombinationsChangeNothing) {
  const char* alts[] = {"\x1bR", "\x1br", "\x1bM", "\x1bK", "\x1bH", "\x1bP", "\x1bI", "\x1bQ", "\x1bs",
                        "\x1bt", "\x1bO", "\x1b\t", "\x1b\r", "\x1b\x1b[C", "\x1b[1;3C", "\x1b[1;3D",
                        "\x1b[2;3~", "\x1b\x7f", "\x1b\x1b", "\x1bx"};
  auto sendAll = [&](PtyTerminal& t) {
    for (const char* alt : alts) {
      t.Send(alt);
      t.Settle(40);  // longer than the wait for the rest of a sequence
    }
  };
  PtyTerminal t(Options());
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("TAV");
  ASSERT_TRUE(t.WaitForText(21, 13, "TAV"));
  sendAll(t);
  t.Send("ISH");
  ASSERT_TRUE(t.WaitForText(21, 13, "TAVISH"));
  EXPECT_EQ(t.Text(21, 13, 22), "TAVISH    ");
  t.Send("\r");
  ASSERT_TRUE(t.WaitForText(25, 3, "(CTRL) ARROW KEYS EDIT"));
  ASSERT_TRUE(t.WaitFor([&] { return t.Colour(13, 1) == 12; }));
  t.Settle(100);

  Keys(t, {xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown, xterm::kDown});  // gold
  const std::string before = t.Snapshot();
  sendAll(t);
  t.Settle(200);
  EXPECT_EQ(t.Snapshot(), before);
  Keys(t, {xterm::kDown});  // the keys before it were all taken in: this one moves from gold
  EXPECT_EQ(t.CursorRow(), 4);
  EXPECT_EQ(t.CursorColumn(), 31);

  Keys(t, {xterm::kTab});
  ASSERT_TRUE(t.Blink(8, 18));
  const std::string chooser = t.Snapshot();
  for (const char* alt : {"\x1bP", "\x1b\r", "\x1b[1;3B", "\x1b\x1bOB"}) {
    t.Send(alt);
    t.Settle(60);
  }
  EXPECT_EQ(t.Snapshot(), chooser);
  Keys(t, {xterm::kEnter});
  EXPECT_FALSE(t.Blink(8, 18));
  EXPECT_EQ(t.Text(1, 13, 18), "TAVISH");

  Keys(t, {xterm::kEnd});
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(folder.Read("savegame.dbs"), image.bytes);
}

// A runtime error while the terminal is too small to show the screen: the
// report is still there to read after the end.
TEST_F(EditorE2eTest, TheReportIsReadableAfterAnErrorWhileTheTerminalIsTooSmall) {
  PtyTerminal t(Options());
  OpenEditor(t);
  Keys(t, {xterm::kInsert});
  ASSERT_EQ(t.Text(23, 36, 41), "SAVING");
  // During the wait the save file turns into a folder and the window shrinks.
  ASSERT_EQ(std::rename(folder.File("savegame.dbs").c_str(), folder.File("moved").c_str()), 0);
  ASSERT_EQ(mkdir(folder.File("savegame.dbs").c_str(), 0755), 0);
  t.Resize(20, 60);
  EXPECT_EQ(t.WaitExit(6000), 5);
  std::string screen;
  for (int row = 1; row <= 20; ++row) screen += t.Text(row, 1, 60) + "\n";
  EXPECT_NE(screen.find("Runtime error 005 at 0014:0001."), std::string::npos) << screen;
  EXPECT_NE(screen.find("keldoran: savegame.dbs: Is a directory (saving the"), std::string::npos) << screen;
}

}  // namespace
}  // namespace keldoran::testing

namespace keldoran::testing {
namespace {

// The screen clear before the editor runs in blinking white; on a PC a
// blinking blank looks like a blank, so no blank cell is sent blinking.
TEST_F(EditorE2eTest, NoBlankCellBlinks) {
  PtyTerminal t(Options());
  OpenEditor(t);
  Keys(t, {xterm::kLeft});  // "ERROR!!!" still blinks
  ASSERT_EQ(t.Text(23, 36, 43), "ERROR!!!");
  int blinking = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      char32_t glyph = t.Glyph(column, row);
      bool blank = glyph == U' ' || glyph == 0 || glyph == U'\u00A0';
      EXPECT_FALSE(blank && t.Blink(column, row)) << column << "," << row;
      blinking += t.Blink(column, row) ? 1 : 0;
    }
  }
  EXPECT_EQ(blinking, 8);
}

// The interrupt key typed during the save wait acts at the next console
// write, the blanking of "SAVING", after the record is written.
TEST_F(EditorE2eTest, TheInterruptKeyDuringTheSaveWaitActsAtTheNextWrite) {
  PtyTerminal t(Options());
  OpenEditor(t);
  Keys(t, {"PPPPPP", xterm::kRight, xterm::kInsert});
  ASSERT_EQ(t.Text(23, 36, 41), "SAVING");
  t.Send(xterm::kInterrupt);
  t.Settle(300);
  EXPECT_FALSE(t.Exited());
  EXPECT_EQ(t.WaitExit(6000), 255);
  EXPECT_EQ(t.Text(22, 36, 43), "      ^C");  // row 23, the screen scrolled up once
  Bytes expected = image.bytes;
  SetI32(expected.data() + Offset(1) + record::kGold, 45730);
  EXPECT_EQ(folder.Read("savegame.dbs"), expected);
}

}  // namespace
}  // namespace keldoran::testing
