/*
 * Checks the console's text output, cursor, keyboard input, interrupts and device errors on a
 * screen of 80 columns and 25 rows held in memory. A test scripts keys, an interrupt or an error
 * on the device, calls the console functions, and reads the outcome from the screen's cells, the
 * cursor and the device's counters. Each test has its own device and console, but a pending
 * interrupt lives outside both, so the fixture clears it before and after.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "failure/io_check.h"
#include "console/signals.h"
#include "tests/support/failure_code.h"
#include "tests/support/scripted_device.h"

namespace keldoran {
namespace {

using testing::RowText;
using testing::ScriptedDevice;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearInterrupt();
    SetupScreen(console);
  }
  // Cleared here too, so that a test that fails with an interrupt still raised does not end the
  // next one.
  void TearDown() override { ClearInterrupt(); }
  const Screen& screen() const { return console.screen; }
  // Must stay above console, which is built from it: members are constructed in the order of their
  // declaration.
  ScriptedDevice device;
  Console console{device};
};

struct WriteAtCase {
  int column;
  std::size_t length;
  int expectedStart;  // 0: the positioning is ignored and the text starts at the cursor
};

// Column 0 centres the text at 40 - length / 2, so 11 characters start at 35. Column -1 starts it
// at 80 - length, so 79 characters start at 1. Columns from 80 up become 1. Other values count by
// their low byte: -200 gives 56, while -2 gives 254, which is off the screen. A start that works
// out as 0 is off the screen as well, as with 80 characters centred.
TEST_F(ConsoleTest, WriteAtWorksOutTheColumn) {
  const WriteAtCase cases[] = {
      {0, 0, 40},   {0, 11, 35},  {0, 22, 29},  {0, 45, 18},   {0, 80, 0},     {0, 81, 0},
      {-1, 79, 1},  {-1, 0, 80},  {-1, 80, 0},  {80, 5, 1},    {32767, 5, 1},  {-2, 5, 0},
      {-200, 5, 56}, {5, 3, 5},
  };
  for (const WriteAtCase& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", length " + std::to_string(c.length));
    ClearScreen(console);
    MoveCursor(console, 3, 2);  // where a text that ignores its position starts
    std::string text(c.length, 'x');
    WriteAt(console, text, c.column, 10, 7);
    if (c.expectedStart == 0) {
      EXPECT_EQ(RowText(screen(), 2, 3, 3), c.length ? "x" : " ");
      EXPECT_EQ(RowText(screen(), 10), std::string(80, ' '));
    } else if (c.length == 0) {
      // An empty text leaves no cell to look at, so the cursor alone shows the column worked out.
      EXPECT_EQ(screen().cursorColumn, c.expectedStart);
      EXPECT_EQ(screen().cursorRow, 10);
    } else {
      EXPECT_EQ(RowText(screen(), 10, c.expectedStart, c.expectedStart + static_cast<int>(c.length) - 1), text);
      // The cell to the left must be blank; a text that starts in column 1 has none.
      if (c.expectedStart > 1) {
        EXPECT_EQ(screen().At(c.expectedStart - 1, 10).character, ' ');
      }
    }
  }
}

TEST_F(ConsoleTest, WriteAtIgnoresRowsOffTheScreenAndLeavesColourAndCursorSet) {
  for (int row : {0, 26}) {
    // Set again for each row, because the write before it moved the cursor on to column 6.
    MoveCursor(console, 4, 5);
    WriteAt(console, "ab", 10, row, 14);
    EXPECT_EQ(RowText(screen(), 5, 4, 5), "ab");
  }
  WriteAt(console, "hello", 3, 7, 12);
  // Five characters from column 3 fill columns 3 to 7.
  EXPECT_EQ(screen().cursorColumn, 8);
  EXPECT_EQ(screen().cursorRow, 7);
  EXPECT_EQ(screen().currentColour, 12);
  EXPECT_EQ(screen().At(3, 7).attribute, 12);
}

TEST_F(ConsoleTest, WriteAtKeepsTheFirst255Characters) {
  MoveCursor(console, 1, 1);
  // Without the limit, 300 characters would leave the cursor at column 61 of row 4.
  WriteAt(console, std::string(300, 'y'), 1, 1, 7);
  // 255 characters from row 1 column 1 end at column 15 of row 4.
  EXPECT_EQ(screen().cursorRow, 4);
  EXPECT_EQ(screen().cursorColumn, 16);
}

// The low four bits of the number give the foreground, and a low byte of 16 or more sets the blink
// bit, 0x80. So 31 gives 0x8F and 16 gives 0x80, while 256 has a low byte of 0 and gives 0x00.
TEST_F(ConsoleTest, SetColourKeepsTheBackgroundAndTurnsNumbersFromSixteenIntoBlink) {
  const std::pair<int, std::uint8_t> cases[] = {{143, 0x8F}, {140, 0x8C}, {14, 0x0E}, {16, 0x80},
                                                 {256, 0x00}, {0, 0x00},   {7, 0x07},  {31, 0x8F}};
  for (auto [colour, attribute] : cases) {
    SCOPED_TRACE(colour);
    console.screen.currentColour = 0x07;
    WriteAt(console, "z", 1, 1, colour);
    EXPECT_EQ(screen().At(1, 1).attribute, attribute);
  }
  console.screen.currentColour = 0x17;  // a background is never changed
  SetColour(console, 140);
  // The background 0x10 stays, 140 adds the foreground 0x0C, and blink adds 0x80.
  EXPECT_EQ(screen().currentColour, 0x9C);
}

TEST_F(ConsoleTest, WriteTextWrapsAndScrolls) {
  WriteAt(console, "top", 1, 1, 7);
  // Fills the row's last two columns, so the cursor wraps to the next row at once, before anything
  // more is written.
  WriteAt(console, "ab", 79, 3, 7);
  EXPECT_EQ(RowText(screen(), 3, 79, 80), "ab");
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 4);

  WriteAt(console, "Z", 80, 25, 12);  // column 80 means column 1
  WriteAt(console, "E", 79, 25, 12);
  WriteText(console, "N");  // column 80 of row 25: the screen scrolls at once
  EXPECT_EQ(RowText(screen(), 24, 79, 80), "EN");
  EXPECT_EQ(RowText(screen(), 24, 1, 1), "Z");
  EXPECT_EQ(RowText(screen(), 25), std::string(80, ' '));
  EXPECT_EQ(screen().At(1, 25).attribute, 12);  // blank in the current colour
  // This text was written on row 3: the one scroll moved it up with everything else.
  EXPECT_EQ(RowText(screen(), 2, 79, 80), "ab");
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 25);
}

TEST_F(ConsoleTest, WriteTextActsOnTheFourControlCodes) {
  // The backspace only steps back over the c; the X then takes its cell.
  WriteAt(console, "abc\bX", 1, 5, 7);
  EXPECT_EQ(RowText(screen(), 5, 1, 3), "abX");
  WriteAt(console, "\b\bQ", 1, 6, 7);  // never left of column 1
  EXPECT_EQ(RowText(screen(), 6, 1, 1), "Q");
  // A line feed keeps the column and a carriage return keeps the row: cd goes on at column 12 of
  // row 8, then e lands in column 1 of that same row.
  WriteAt(console, "ab\ncd\re", 10, 7, 7);
  EXPECT_EQ(RowText(screen(), 7, 10, 11), "ab");
  EXPECT_EQ(RowText(screen(), 8, 1, 1), "e");
  EXPECT_EQ(RowText(screen(), 8, 12, 13), "cd");
  WriteAt(console, "\a", 1, 9, 7);
  EXPECT_EQ(device.beeps, 1);
  // The bell sounds but puts nothing in a cell.
  EXPECT_EQ(RowText(screen(), 9, 1, 1), " ");

  WriteAt(console, "x", 5, 25, 7);
  WriteText(console, "\n");  // a line feed on row 25 scrolls, keeping the column
  EXPECT_EQ(RowText(screen(), 24, 5, 5), "x");
  EXPECT_EQ(screen().cursorColumn, 6);
  EXPECT_EQ(screen().cursorRow, 25);

  WriteAt(console, std::string(1, '\0'), 1, 12, 7);  // code 0 is a character, shown blank
  EXPECT_EQ(screen().At(1, 12).character, 0);
  EXPECT_EQ(screen().cursorColumn, 2);
}

TEST_F(ConsoleTest, WriteNumberRightAlignsInAMinimumWidth) {
  // The width is only a minimum, so 1000 in a width of 3 is written whole. The smallest 32-bit
  // value is spelled as a difference because 2147483648 does not fit in an int.
  const std::tuple<std::int32_t, int, const char*> cases[] = {
      {5, 3, "  5"},  {-1, 9, "       -1"}, {1000, 3, "1000"}, {0, 0, "0"},
      {-2147483647 - 1, 4, "-2147483648"}, {42, 2, "42"},
  };
  for (auto [value, width, text] : cases) {
    // Also brings the cursor back to column 1 of row 1, where each number is looked for.
    ClearScreen(console);
    WriteNumber(console, value, width);
    EXPECT_EQ(RowText(screen(), 1, 1, static_cast<int>(std::string(text).size())), text);
    EXPECT_EQ(screen().cursorColumn, 1 + static_cast<int>(std::string(text).size()));
  }
}

// Columns run from 1 to 80 and rows from 1 to 25. One bad coordinate drops the whole move: the
// good one is not applied either.
TEST_F(ConsoleTest, MoveCursorIgnoresPositionsOffTheScreen) {
  MoveCursor(console, 10, 10);
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
    MoveCursor(console, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    EXPECT_EQ(screen().cursorColumn, 10);
    EXPECT_EQ(screen().cursorRow, 10);
  }
  MoveCursor(console, 80, 25);
  EXPECT_EQ(screen().cursorColumn, 80);
}

// An extended key comes back as its bare scan code, so Up and H both read as 72, Insert and R as
// 82, Ctrl+Left and s as 115. A caller of ReadKeyCode cannot tell such a pair apart.
TEST_F(ConsoleTest, ExtendedKeysAndTheirCharactersGiveOneCode) {
  device.Press(keys::kUp).Type("H").Press(keys::kInsert).Type("R").Code(9).Press(keys::kCtrlLeft).Type("s");
  for (int expected : {72, 72, 82, 82, 9, 115, 115}) EXPECT_EQ(ReadKeyCode(console), expected);
}

// After a 0 the caller must read once more to get the scan code, which waits in pendingScan ahead
// of the keys still queued on the device.
TEST_F(ConsoleTest, ReadRawKeyDeliversAZeroThenThePendingScanCode) {
  device.Press(keys::kEnd).Type("a");
  EXPECT_EQ(ReadRawKey(console), 0);
  EXPECT_EQ(console.pendingScan, keys::kEnd);
  EXPECT_EQ(ReadRawKey(console), keys::kEnd);
  EXPECT_EQ(ReadRawKey(console), 'a');
}

TEST_F(ConsoleTest, ReadLineEditsAndEchoes) {
  MoveCursor(console, 13, 21);
  // The backspace removes the b; Tab, Left and code 3 are ignored and echo nothing, which leaves
  // acxY.
  device.Type("ab").Code(keys::kBackspace).Type("c").Code(keys::kTab).Press(keys::kLeft).Code(3).Type("xY");
  device.Code(keys::kEnter);
  EXPECT_EQ(ReadLine(console), "acxY");
  EXPECT_EQ(RowText(screen(), 21, 13, 17), "acxY ");
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 22);

  MoveCursor(console, 1, 3);
  // A backspace on the empty line does nothing, and Esc discards hello together with its echo.
  device.Code(keys::kBackspace).Type("hello").Code(keys::kEsc).Type("ok").Code(keys::kEnter);
  EXPECT_EQ(ReadLine(console), "ok");
  EXPECT_EQ(RowText(screen(), 3, 1, 6), "ok    ");
}

TEST_F(ConsoleTest, ReadLineAcceptsAt126Characters) {
  MoveCursor(console, 1, 1);
  // The last four keys are dropped, yet Enter still ends the full line.
  device.Type(std::string(130, 'q')).Code(keys::kEnter);
  std::string line = ReadLine(console);
  EXPECT_EQ(line.size(), 126u);
  EXPECT_EQ(RowText(screen(), 2, 46, 47), "q ");  // 126 = 80 + 46: nothing echoed after
}

TEST_F(ConsoleTest, LineBufferReadsTakeTheLineThenANewOne) {
  device.Type("NAME rest").Code(keys::kEnter).Type("typed").Code(keys::kEnter);
  EXPECT_EQ(ReadText(console, 4), "NAME");
  EXPECT_EQ(ReadText(console, 255), " rest");
  EXPECT_EQ(ReadText(console, 255), "");  // at the line end: nothing more, no new line
  SkipLine(console);
  // The six are typed and its Enter: SkipLine dropped what was left of the first line without
  // taking a key of the next.
  EXPECT_EQ(device.keysLeft(), 6u);
  WaitForEnter(console);  // reads the whole next line and discards it
  EXPECT_EQ(device.keysLeft(), 0u);
}

TEST_F(ConsoleTest, InterruptAtAKeyReadWritesCaretCAndEnds) {
  WriteAt(console, "prompt", 5, 10, 14);
  // The interrupt comes before the text, so the read meets it first; the keys behind it are
  // discarded, as the count of 0 below shows.
  device.Interrupt().Type("typed ahead");
  try {
    ReadKeyCode(console);
    FAIL() << "the interrupt did not end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
  // The prompt fills columns 5 to 10, so the mark stands in 11 and 12, in the prompt's colour.
  EXPECT_EQ(RowText(screen(), 10, 5, 12), "prompt^C");
  EXPECT_EQ(screen().At(11, 10).attribute, 14);
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 11);
  EXPECT_EQ(device.keysLeft(), 0u);
  EXPECT_FALSE(InterruptPending());
}

TEST_F(ConsoleTest, InterruptIsFoundAtTheEndOfTheNextWrite) {
  RaiseInterrupt();
  // The whole text is on the screen before the interrupt is acted on, so the mark follows it.
  EXPECT_THROW(WriteAt(console, "abc", 1, 4, 7), ProgramExit);
  EXPECT_EQ(RowText(screen(), 4, 1, 5), "abc^C");
}

// An interrupt arrives by a path of its own, not as key code 3.
TEST_F(ConsoleTest, CtrlCIsAnOrdinaryCode) {
  device.Code(3);
  EXPECT_EQ(ReadKeyCode(console), 3);
}

// A failed write to the display or read of a key ends in the runtime error
// report for the terminal's call site, with the code of the system's error.
// What is written reaches the display when the program next waits.
TEST_F(ConsoleTest, FailedDisplayWritesAndKeyReadsAreRuntimeErrors) {
  struct Case {
    int presentError, readError;
    std::function<void()> run;
    CallSite site;
    int code;
  };
  // ReadKeyCode brings the display up to date before it reads, so a failing display is reported as
  // a screen write even there. The system's error for a full disk, 112 on Windows and ENOSPC
  // elsewhere, is reported as 101, while EBADF keeps its own number.
  const Case cases[] = {
      {EIO, 0, [&] { WriteText(console, "x"); Delay(console, 10); }, {Activity::kScreen, Call::kWrite}, 5},
      {EIO, 0, [&] { ReadKeyCode(console); }, {Activity::kScreen, Call::kWrite}, 5},
#ifdef _WIN32
      {112, 0, [&] { WriteAt(console, "x", 1, 1, 7); UpdateScreen(console); }, {Activity::kScreen, Call::kWrite}, 101},  // disk full
#else
      {ENOSPC, 0, [&] { WriteAt(console, "x", 1, 1, 7); UpdateScreen(console); }, {Activity::kScreen, Call::kWrite}, 101},
#endif
      {0, EIO, [&] { ReadKeyCode(console); }, {Activity::kKeyboard, Call::kRead}, 5},
      {0, EBADF, [&] { ReadLine(console); }, {Activity::kKeyboard, Call::kRead}, EBADF},
  };
  for (const Case& c : cases) {
    // Both errors are set on each pass, so that none is left over from the case before.
    device.presentError = c.presentError;
    device.readError = c.readError;
    device.Type("a");
    try {
      c.run();
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no failure";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(failure.site, c.site);
      EXPECT_EQ(failure.code, c.code);
    }
  }
}

}  // namespace
}  // namespace keldoran
