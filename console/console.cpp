#include "console/console.h"

#include <cstdio>

#include "failure/io_check.h"
#include "console/signals.h"

namespace keldoran {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr CallSite kScreenWrite{Activity::kScreen, Call::kWrite};
constexpr CallSite kKeyRead{Activity::kKeyboard, Call::kRead};
// What the words of a failed screen write or key read name.
constexpr const char* kTerminal = "terminal";

// Puts text into the model, acting on the four control codes.
void PutText(Console& console, std::string_view text) {
  Screen& screen = console.screen;
  for (char c : text) {
    auto code = static_cast<std::uint8_t>(c);
    switch (code) {
      case kBell:
        console.device.Beep();
        break;
      case keys::kBackspace:
        // Moves the cursor without erasing and stops at column 1. To rub out a character, ReadLine
        // therefore writes a backspace, a blank and another backspace.
        if (screen.cursorColumn > 1) --screen.cursorColumn;
        break;
      case kLineFeed:
        LineFeed(screen);
        break;
      case kCarriageReturn:
        screen.cursorColumn = 1;
        break;
      default:
        PutCharacter(screen, code);
    }
  }
}

// Every console write ends here (the device shows it by the next wait): a
// request to end, or the interrupt key typed meanwhile, is noticed at once.
void AfterWrite(Console& console) {
  CheckTermination();
  // Poll has to come before CheckInterrupt: it takes in the keys typed so far, and without it an
  // interrupt key still waiting in the device would go unnoticed here.
  console.device.Poll();
  CheckInterrupt(console);
}

// Fills the line buffer with a new line from the keyboard.
void FillLine(Console& console) {
  std::string typed = ReadLine(console);
  std::size_t length = 0;
  // ReadLine returns at most kMaxLineLength characters, so with the line end they just fit the
  // array. None of them is below 32, so the only carriage return in the buffer is the one added
  // here.
  for (char c : typed) console.line[length++] = static_cast<std::uint8_t>(c);
  console.line[length++] = kCarriageReturn;
  console.lineLength = length;
  console.linePosition = 0;
}

// Also true before the first read, when both numbers are 0, so the first ReadText or SkipLine asks
// the keyboard.
bool LineUsedUp(const Console& console) { return console.linePosition >= console.lineLength; }

}  // namespace

void CheckInterrupt(Console& console) {
  if (!InterruptPending()) return;
  ClearInterrupt();
  console.device.DiscardTypeAhead();
  // Not WriteText, which would run AfterWrite and come back to this check before the exit below is
  // thrown.
  WriteUnchecked(console, "^C\r\n");
  throw ProgramExit{255};
}

bool WriteUnchecked(Console& console, std::string_view text) {
  PutText(console, text);
  // A failed write becomes false instead of an exception, so a program that is already ending does
  // not fail a second time.
  return console.device.Present(console.screen) == 0 && console.device.Showing();
}

void SetupScreen(Console& console) {
  Screen& screen = console.screen;
  // Drops whatever colour was in use, unlike ClearScreen, which fills with the current colour and
  // keeps it.
  screen.currentColour = screen.normalColour;
  FillScreen(screen, screen.normalColour);
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  AfterWrite(console);
}

void ClearScreen(Console& console) {
  Screen& screen = console.screen;
  FillScreen(screen, screen.currentColour);
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  AfterWrite(console);
}

void MoveCursor(Console& console, std::uint8_t column, std::uint8_t row) {
  // Positions count from 1. If either one is out of range, neither changes.
  if (column == 0 || column > kScreenColumns || row == 0 || row > kScreenRows) return;
  console.screen.cursorColumn = column;
  console.screen.cursorRow = row;
}

void SetColour(Console& console, std::uint8_t colour) {
  Screen& screen = console.screen;
  // Only the foreground is replaced. A colour of 16 or more asks for blinking: 140 gives 140 % 16
  // = 12, light red, with the blink bit.
  std::uint8_t background = screen.currentColour & kBackgroundBits;
  if (colour >= 16) {
    screen.currentColour = background | (colour % 16) | kBlinkBit;
  } else {
    screen.currentColour = background | colour;
  }
}

void WriteText(Console& console, std::string_view text) {
  PutText(console, text.substr(0, kMaxTextLength));
  AfterWrite(console);
}

void WriteNumber(Console& console, std::int32_t value, int width) {
  char digits[16];
  int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  std::string text;
  // Pads on the left: 42 in width 5 becomes three blanks and 42. A number wider than the width is
  // written whole.
  if (width > length) text.assign(static_cast<std::size_t>(width - length), ' ');
  text.append(digits, static_cast<std::size_t>(length));
  WriteText(console, text);
}

std::uint8_t ReadRawKey(Console& console) {
  std::uint8_t result;
  // An extended key takes two calls: Up gives 0 first and its scan code 72 on the next call, which
  // does not touch the device.
  if (console.pendingScan != 0) {
    result = console.pendingScan;
    console.pendingScan = 0;
  } else {
    std::optional<DosKey> key;
    // ReadKey may return with no key after a signal or a size change, so each round looks at the
    // flags and redraws before it waits again.
    while (!key) {
      CheckTermination();
      CheckInterrupt(console);
      UpdateScreen(console);  // the display is up to date while the program waits
      CheckIo(console.device.ReadKey(&key), kKeyRead, kTerminal);
    }
    result = key->code;
    if (key->code == 0) console.pendingScan = key->scan;
  }
  CheckTermination();
  CheckInterrupt(console);
  return result;
}

std::uint8_t ReadKeyCode(Console& console) {
  std::uint8_t code = ReadRawKey(console);
  // The result no longer tells an extended key from a character: Up and a capital H both give 72.
  if (code == 0) code = ReadRawKey(console);
  return code;
}

std::string ReadLine(Console& console) {
  std::string typed;
  for (;;) {
    // Throws away the second half of an extended key. Its leading 0 matches no branch below, and
    // without this line the 72 of Up would then be typed as H.
    console.pendingScan = 0;
    std::uint8_t code = ReadRawKey(console);
    auto eraseLast = [&] {
      typed.pop_back();
      WriteText(console, "\b \b");
    };
    if (code == keys::kBackspace) {
      if (!typed.empty()) eraseLast();
    } else if (code == keys::kEsc) {
      while (!typed.empty()) eraseLast();
    } else if (code == keys::kEnter) {
      WriteText(console, "\r\n");
      return typed;
    } else if (code >= 32) {
      if (typed.size() < kMaxLineLength) {
        typed.push_back(static_cast<char>(code));
        WriteText(console, typed.substr(typed.size() - 1));
      }
    }
  }
}

std::string ReadText(Console& console, std::size_t n) {
  if (LineUsedUp(console)) FillLine(console);
  std::string text;
  // The line end is not consumed. With TAVISH typed and n = 3, the calls give TAV, then ISH, then
  // empty texts without waiting, until SkipLine moves on.
  while (text.size() < n && console.linePosition < console.lineLength &&
         console.line[console.linePosition] != kCarriageReturn) {
    text.push_back(static_cast<char>(console.line[console.linePosition++]));
  }
  return text;
}

void SkipLine(Console& console) {
  if (LineUsedUp(console)) FillLine(console);
  // Waits only when the line was used up. After a ReadText the line end is still there, so this
  // returns at once.
  console.linePosition = console.lineLength;
}

void WaitForEnter(Console& console) { SkipLine(console); }

void WriteAt(Console& console, std::string_view text, int column, int row, int colour) {
  std::string_view copy = text.substr(0, kMaxTextLength);
  auto length = static_cast<std::int16_t>(copy.size());
  auto col = static_cast<std::int16_t>(column);
  if (col == 0) {
    // Column 0 centres the text and -1 sets it to the right: ten characters start at column 35 or
    // at column 70, the latter ending in column 79. The colour set below stays in force for later
    // writes.
    col = static_cast<std::int16_t>(40 - length / 2);
  } else if (col == -1) {
    col = static_cast<std::int16_t>(80 - length);
  } else if (col >= 80) {
    col = 1;
  }
  MoveCursor(console, static_cast<std::uint8_t>(col & 0xFF), static_cast<std::uint8_t>(row & 0xFF));
  SetColour(console, static_cast<std::uint8_t>(colour & 0xFF));
  WriteText(console, copy);
}

void UpdateScreen(Console& console) { CheckIo(console.device.Present(console.screen), kScreenWrite, kTerminal); }

void Delay(Console& console, int milliseconds) {
  for (int left = milliseconds; left > 0;) {
    UpdateScreen(console);  // also after a size change that cut the wait short
    // A request to end that came during the update (which it cut short) is
    // not waited out.
    CheckTermination();
    left = console.device.Delay(left);
    CheckTermination();
  }
}

}  // namespace keldoran
