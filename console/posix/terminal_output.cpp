#include "console/posix/terminal_output.h"

#include <curses.h>
#include <term.h>

#include <sys/select.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "console/cp437.h"
#include "console/posix/terminfo.h"
#include "console/signals.h"

namespace keldoran {
namespace {

// Once the program is asked to end, how long a terminal that takes no output
// may hold up the bytes of one update: the end must come whatever it does.
constexpr int kLastBytesMs = 200;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI numbers.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours as red, green and blue.
constexpr std::uint8_t kPcRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// The nearest of the 256-colour palette's fixed colours (the cube and the grey
// ramp, not the first sixteen, which the user's theme may have changed).
constexpr int k256OfPc[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

const char* const kTooSmall = "KELDORAN needs a terminal of at least 80 columns and 25 rows.";

// Blank, code 0 and code 255 put no ink on the cell.
bool ShowsNoForeground(std::uint8_t character) { return character == ' ' || character == 0 || character == 255; }

// Waits up to the time for the terminal to take output: 1 when it would, 0
// when the time ran out, -1 with errno.
int WaitForOutput(int timeoutMs) {
  fd_set output;
  FD_ZERO(&output);
  FD_SET(STDOUT_FILENO, &output);
  timeval wait{timeoutMs / 1000, static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  int ready = select(STDOUT_FILENO + 1, nullptr, &output, nullptr, &wait);
  return ready > 0 ? 1 : ready;
}

// Writes what is left of the bytes without blocking, for the time at most;
// the count written goes to *sent. Standard output's file description is the
// shell's too: its flags are put back as they were.
void WriteWithin(const std::string& bytes, std::size_t* sent, int timeoutMs) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (*sent < bytes.size()) {
    ssize_t put = write(STDOUT_FILENO, bytes.data() + *sent, bytes.size() - *sent);
    if (put > 0) {
      *sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || WaitForOutput(static_cast<int>(left.count())) == 0) break;
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

}  // namespace

void TerminalOutput::StartAfresh(TerminalSize size) {
  // Only 80x25 is ever drawn, so any size the terminal reports will do.
  rows_ = size.height;
  columns_ = size.width;
  tooSmall_ = columns_ < kScreenColumns || rows_ < kScreenRows;
  presentedValid_ = false;
  // The clear waits for the next drawing, which knows the screen's colour.
  clearPending_ = true;
  if (tooSmall_) {
    Clear(nullptr);
    out_.append(kTooSmall, std::min<std::size_t>(std::strlen(kTooSmall), static_cast<std::size_t>(columns_)));
    cursorColumn_ = 0;
  }
}

void TerminalOutput::MoveBelowNotice() {
  cursorColumn_ = 0;
  MoveTo(1, std::min(2, rows_));
}

void TerminalOutput::Clear(const Screen* screen) {
  clearPending_ = false;
  Append(out_, exit_attribute_mode);
  pen_ = Pen{};
  clearBackground_ = kClearShowsDefault;
  if (kind_.colours == 0) {
    clearBackground_ = kClearShowsAny;  // without colours every blank looks alike
  } else if (kind_.backColourErase && screen != nullptr) {
    // The clear leaves the cells blank in the background colour set: that of
    // most of the screen's blanks.
    int count[8] = {};
    for (const auto& row : screen->cells) {
      for (const Cell& cell : row) {
        if (ShowsNoForeground(cell.character)) ++count[(cell.attribute >> 4) & 7];
      }
    }
    clearBackground_ = static_cast<int>(std::max_element(count, count + 8) - count);
    AppendColour(true, clearBackground_);
  }
  Append(out_, clear_screen);
  cursorColumn_ = 1;
  cursorRow_ = 1;
}

bool TerminalOutput::BlankAfterClear(const Cell& cell) const {
  if (!ShowsNoForeground(cell.character)) return false;
  return clearBackground_ == kClearShowsAny || ((cell.attribute >> 4) & 7) == clearBackground_;
}

void TerminalOutput::MoveTo(int column, int row) {
  if (cursorColumn_ == column && cursorRow_ == row) return;
  if (cursorColumn_ != 0 && cursorRow_ == row && column > cursorColumn_ && parm_right_cursor != nullptr) {
    out_ += Parameters(parm_right_cursor, column - cursorColumn_);  // shorter along a row
  } else {
    out_ += Parameters(cursor_address, row - 1, column - 1);
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalOutput::AppendColour(bool background, int pc) {
  switch (kind_.palette) {
    case Palette::kNone:
      return;
    case Palette::kDirect: {
      const std::uint8_t* rgb = kPcRgb[pc & 15];
      out_ += background ? "\x1b[48;2;" : "\x1b[38;2;";
      out_ += std::to_string(rgb[0]) + ';' + std::to_string(rgb[1]) + ';' + std::to_string(rgb[2]) + 'm';
      return;
    }
    case Palette::k256:
      out_ += Parameters(background ? set_a_background : set_a_foreground, k256OfPc[pc & 15]);
      return;
    case Palette::k16:
    case Palette::k8: {
      int ansi = kAnsiOfPc[pc & 7];
      if (kind_.palette == Palette::k16 && (pc & 0x08) != 0) ansi += 8;
      out_ += Parameters(background ? set_a_background : set_a_foreground, ansi);
      return;
    }
  }
}

void TerminalOutput::SetPen(const Cell& cell) {
  Pen wanted{cell.attribute & 0x7F, (cell.attribute & kBlinkBit) != 0};
  // On a PC a blinking blank looks like a blank; terminals that draw blink as
  // a bright background would show a grey block. The model keeps its blink.
  if (ShowsNoForeground(cell.character)) wanted.blink = false;
  if (pen_.foreground == wanted.foreground && pen_.blink == wanted.blink) return;
  // With 8 colours the bright half is shown in bold.
  auto bold = [&](const Pen& pen) { return kind_.palette == Palette::k8 && (pen.foreground & 0x08) != 0; };
  const bool reset = pen_.foreground < 0 || (bold(pen_) && !bold(wanted)) || (pen_.blink && !wanted.blink) ||
                     (pen_.foreground & 0x70) != (wanted.foreground & 0x70);
  if (reset) {
    Append(out_, exit_attribute_mode);
    AppendColour(true, (wanted.foreground >> 4) & 7);
  }
  if (bold(wanted) && (reset || !bold(pen_))) Append(out_, enter_bold_mode);
  if (wanted.blink && (reset || !pen_.blink)) Append(out_, enter_blink_mode);
  if (reset || (pen_.foreground & 0x0F) != (wanted.foreground & 0x0F)) AppendColour(false, wanted.foreground & 0x0F);
  pen_ = wanted;
}

void TerminalOutput::DrawCell(int column, int row, const Cell& cell) {
  const bool corner = column == columns_ && row == rows_;
  if (corner && kind_.autoMarginGlitch && exit_am_mode == nullptr) return;  // it would scroll the screen
  MoveTo(column, row);
  SetPen(cell);
  if (corner && kind_.autoMarginGlitch) Append(out_, exit_am_mode);
  if (kind_.utf8) {
    AppendUtf8(out_, Cp437Glyph(cell.character));
  } else {
    out_.push_back(AsciiStandIn(cell.character));
  }
  if (corner && kind_.autoMarginGlitch) Append(out_, enter_am_mode);
  // At the terminal's last column the cursor may wait to wrap: its place is unknown.
  cursorColumn_ = column == columns_ ? 0 : column + 1;
}

void TerminalOutput::Draw(const Screen& screen) {
  const bool cleared = clearPending_;
  if (cleared) Clear(&screen);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (presentedValid_ && presented_.At(column, row) == cell) continue;
      if (cleared && BlankAfterClear(cell)) continue;  // the clear left it so
      DrawCell(column, row, cell);
    }
  }
  presented_ = screen;
  presentedValid_ = true;
  MoveTo(screen.cursorColumn, screen.cursorRow);
}

void TerminalOutput::Forget() {
  presentedValid_ = false;
  pen_ = Pen{};
  cursorColumn_ = 0;
}

int TerminalOutput::Send() {
  std::size_t sent = 0;
  int error = 0;
  while (sent < out_.size()) {
    // Asked to end, the program no longer waits for a terminal that takes nothing.
    if (TerminationSignal() != 0) {
      WriteWithin(out_, &sent, kLastBytesMs);
      break;
    }
    ssize_t put = write(STDOUT_FILENO, out_.data() + sent, out_.size() - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      break;
    }
    sent += static_cast<std::size_t>(put);
  }
  if (sent < out_.size()) Forget();
  out_.clear();
  return error;
}

}  // namespace keldoran
