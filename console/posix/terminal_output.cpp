#include "console/posix/terminal_output.h"

#include <curses.h>
#include <term.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "console/cp437.h"
#include "console/posix/stream_output.h"
#include "console/posix/terminfo.h"
#include "console/wrap.h"

namespace keldoran {
namespace {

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
// The same in Eterm's cube, where they are the PC's colours, but that its
// lightest level is 0xD4, not 0xFF.
constexpr int kEterm256OfPc[16] = {16, 20, 40, 44, 160, 164, 172, 188, 102, 105, 120, 123, 210, 213, 228, 231};

// The PC's light red: the selected value's colour.
constexpr int kLightRed = 12;

const char* const kTooSmall = "KELDORAN needs a terminal of at least 80 columns and 25 rows.";

// Blank, code 0 and code 255 put no ink on the cell.
bool ShowsNoForeground(std::uint8_t character) { return character == ' ' || character == 0 || character == 255; }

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
    const std::vector<std::string> notice = WrapWords(kTooSmall, columns_);
    noticeRows_ = static_cast<int>(notice.size());
    for (int row = 1; row <= noticeRows_ && row <= rows_; ++row) {
      MoveTo(1, row);
      out_ += notice[static_cast<std::size_t>(row - 1)];
      cursorColumn_ = 0;  // a full line leaves the cursor waiting to wrap
    }
    MoveBelowNotice();
  }
}

void TerminalOutput::MoveBelowNotice() {
  cursorColumn_ = 0;
  MoveTo(1, std::min(noticeRows_ + 1, rows_));
}

void TerminalOutput::MoveBelowScreen() {
  cursorColumn_ = 0;
  const int last = presentedValid_ ? LastRowInUse(presented_) : kScreenRows;
  if (last < kScreenRows) {
    MoveTo(1, last + 1);
  } else {
    MoveTo(1, kScreenRows);
    out_ += "\r\n";  // the screen scrolls up where the terminal has no row below it
  }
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
    case Palette::k256: {
      const int index = (kind_.cube == Cube::kEterm ? kEterm256OfPc : k256OfPc)[pc & 15];
      if (kind_.colours < 256) {
        // The entry's own sequence counts only its 8 or 16 colours.
        out_ += (background ? "\x1b[48;5;" : "\x1b[38;5;") + std::to_string(index) + 'm';
      } else {
        out_ += Parameters(background ? set_a_background : set_a_foreground, index);
      }
      return;
    }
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
  const bool ink = !ShowsNoForeground(cell.character);
  // On a PC a blinking blank looks like a blank; terminals that draw blink as
  // a bright background would show a grey block, and where they draw all
  // blinking text so, it shows steady. The model keeps its blink.
  Pen wanted{cell.attribute & 0x7F, (cell.attribute & kBlinkBit) != 0 && ink && !kind_.blinkShowsAsBackground};
  // Without colours, the ink of light red (the selected value) is marked,
  // as the PC's light red stands out; its blanks stay blank.
  wanted.marked = ink && kind_.lightRedMark != nullptr && (wanted.foreground & 0x0F) == kLightRed;
  if (pen_.foreground == wanted.foreground && pen_.blink == wanted.blink && pen_.marked == wanted.marked) return;
  // With 8 colours the bright half is shown in bold.
  auto bold = [&](const Pen& pen) { return kind_.palette == Palette::k8 && (pen.foreground & 0x08) != 0; };
  const bool reset = pen_.foreground < 0 || (bold(pen_) && !bold(wanted)) || (pen_.blink && !wanted.blink) ||
                     (pen_.marked && !wanted.marked) || (pen_.foreground & 0x70) != (wanted.foreground & 0x70);
  if (reset) {
    Append(out_, exit_attribute_mode);
    AppendColour(true, (wanted.foreground >> 4) & 7);
  }
  if (bold(wanted) && (reset || !bold(pen_))) Append(out_, enter_bold_mode);
  if (wanted.marked && (reset || !pen_.marked)) Append(out_, kind_.lightRedMark);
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
  const int error = WriteWaiting(STDOUT_FILENO, out_, &sent);
  if (sent < out_.size()) Forget();
  out_.clear();
  return error;
}

}  // namespace keldoran
