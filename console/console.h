// The console API that every screen writes and reads through. The model lives
// in Console::screen; a ConsoleDevice shows it and supplies keys, so the same
// code runs against the terminal or against a script in tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace keldoran {

// One key press as DOS reports it: an ordinary character (code != 0) or an
// extended key (code 0 and its scan code).
struct DosKey {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const DosKey&) const = default;
};

namespace keys {
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPgDn = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kCtrlLeft = 115;
constexpr std::uint8_t kCtrlRight = 116;
}  // namespace keys

namespace colours {
constexpr int kBlack = 0;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kBlinkingLightRed = 140;
constexpr int kBlinkingWhite = 143;
}  // namespace colours

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Brings the display up to date with the model. The console calls it when
  // the program next waits (for a key, a delay, or a long operation), so that
  // a burst of writes reaches the terminal as one update. Returns 0 or the
  // errno of a failed write.
  virtual int Present(const Screen& screen) = 0;
  virtual void Beep() = 0;
  // Waits for one key press. Leaves *key empty when a signal or a change of
  // the terminal's size woke the wait, so that the caller can look at the
  // flags and bring the display up to date. Returns 0 or the errno of a
  // failed read.
  virtual int ReadKey(std::optional<DosKey>* key) = 0;
  virtual void DiscardTypeAhead() = 0;
  // Takes in what has been typed, without waiting, keeping the keys for later
  // reads, so that the interrupt key is noticed between reads too.
  virtual void Poll() {}
  // Waits up to the given time; returns the milliseconds still left when a
  // signal cut the wait short, else 0.
  virtual int Delay(int milliseconds) = 0;
  // False while the display cannot show the screen (a terminal too small).
  virtual bool Showing() const { return true; }
  // Gives the display back in the modes it had, the last screen visible and
  // the cursor where the model has it.
  virtual void Restore(const Screen&) {}
  // After Restore, for what follows at any end (words on standard output or
  // error, the shell's prompt): the cursor to a fresh line below the last
  // row the screen uses, so that it covers none of it (the screen scrolls up
  // where that is its last row).
  virtual void StepBelow() {}
};

constexpr std::size_t kMaxTextLength = 255;
constexpr std::size_t kMaxLineLength = 126;

struct Console {
  explicit Console(ConsoleDevice& device) : device(device) {}
  Screen screen;
  ConsoleDevice& device;
  std::uint8_t pendingScan = 0;
  // Input line buffer: the last line read, its line end, and how far it is consumed.
  std::array<std::uint8_t, kMaxLineLength + 1> line{};
  std::size_t lineLength = 0;  // including the line end
  std::size_t linePosition = 0;
};

void SetupScreen(Console& console);
void ClearScreen(Console& console);
void MoveCursor(Console& console, std::uint8_t column, std::uint8_t row);
void SetColour(Console& console, std::uint8_t colour);
void WriteText(Console& console, std::string_view text);
void WriteNumber(Console& console, std::int32_t value, int width);
std::string ReadLine(Console& console);
std::uint8_t ReadRawKey(Console& console);

void WriteAt(Console& console, std::string_view text, int column, int row, int colour);
std::uint8_t ReadKeyCode(Console& console);

// Line-buffer reads: a text of at most n characters of the current line; the
// rest of the line with its line end; a wait for Enter (one whole line, discarded).
std::string ReadText(Console& console, std::size_t n);
void SkipLine(Console& console);
void WaitForEnter(Console& console);

// Brings the display up to date now, before work that may take a while.
void UpdateScreen(Console& console);

// A timed wait that still notices a request to end the program.
void Delay(Console& console, int milliseconds);

// Writes into the model and shows it, testing nothing: for the last words of
// a program that is already ending. Returns whether the words are visible.
bool WriteUnchecked(Console& console, std::string_view text);

// Where the interrupt flag is set: discards typed-ahead keys, writes "^C" and a
// line end, and ends the program with status 255.
void CheckInterrupt(Console& console);

}  // namespace keldoran
