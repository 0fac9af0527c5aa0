#include "console/posix/terminal.h"

// Only the terminfo layer of the curses library is used: the program draws
// the screen itself, so that it knows what reaches the terminal, in one
// write per update, and no handler of the library's screen layer is ever
// installed.
#include <curses.h>
#include <term.h>

#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "console/cp437.h"
#include "console/signals.h"
#include "console/system_console.h"

namespace keldoran {
namespace {

// How long the rest of an escape sequence may take before a lone Esc counts.
constexpr int kEscapeWaitMs = 25;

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

// The program's own key handling: every key, Ctrl+\, Ctrl+C, Ctrl+S, Ctrl+Z
// and friends included, arrives as bytes, read one by one and unechoed, with
// Enter as a carriage return. No key makes the terminal send a signal, which
// would reach every process of the foreground group (a script that started
// the program, too). A break arrives marked as the bytes 255 0 0.
bool SetKeyModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | IGNBRK | BRKINT | ISTRIP);
  modes.c_iflag |= PARMRK;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;
}

// Terminals that take xterm's colour sequences though their terminfo entry
// does not say so.
bool TakesCursorColour(const char* type) {
  for (const char* family : {"xterm", "rxvt", "tmux", "screen", "vte", "gnome", "konsole", "alacritty", "kitty",
                             "foot", "wezterm", "st-"}) {
    if (std::strncmp(type, family, std::strlen(family)) == 0) return true;
  }
  return false;
}

// Terminals that ignore the cursor colour's reset (and do not report the
// colour either, so far): there the colour changes only once the terminal
// has told it, so that it can be given back. rxvt, by its type or, under
// another type, by what it puts in COLORTERM.
bool IgnoresCursorReset(const char* type) {
  const char* colourTerm = std::getenv("COLORTERM");
  return std::strncmp(type, "rxvt", 4) == 0 || (colourTerm != nullptr && std::strncmp(colourTerm, "rxvt", 4) == 0);
}

// Terminals known to take xterm's meta-sends-escape modes (and to save and
// restore them), where Alt would otherwise set the eighth bit.
bool TakesMetaModes(const char* type) {
  for (const char* family : {"xterm", "mlterm"}) {
    if (std::strncmp(type, family, std::strlen(family)) == 0) return true;
  }
  return false;
}

// Terminals that clear in the background colour set (as bce says) though
// their entry does not say so.
bool ErasesInBackground(const char* type) { return type != nullptr && std::strncmp(type, "tmux", 4) == 0; }

// Whether the terminal draws 24-bit colour: its entry says so, or the
// emulator, where the entry cannot.
bool ShowsDirectColour() {
  if (tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0) return true;
  const char* colourTerm = std::getenv("COLORTERM");
  return colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0);
}

// Light grey, the PC's cursor on the program's black cells.
constexpr const char* kCursorColour = "rgb:c0/c0/c0";
// Asks the terminal for its cursor colour; the answer comes with the keys.
constexpr const char* kAskCursorColour = "\x1b]12;?\x07";

// A string capability of the terminal, or null where it has none.
const char* TerminfoString(const char* capability) {
  char* value = tigetstr(const_cast<char*>(capability));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// A capability without the delays its entry asks for ("$<5>", "$<2*/>"),
// which terminals made in this century never need. Removed from the
// capability itself, before any parameter is filled in: a parameter's own
// bytes ("$" as a cursor address) must not be taken for one.
std::string Unpadded(const char* capability) {
  std::string out;
  for (const char* at = capability; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = at + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
      if (*end == '>' && end > at + 2) {
        at = end;
        continue;
      }
    }
    out.push_back(*at);
  }
  return out;
}

// A capability with its parameters filled in.
#if defined(KELDORAN_HAVE_TIPARM)
template <typename... Args>
std::string Parameters(const char* capability, Args... args) {
  const char* filled = tiparm(Unpadded(capability).c_str(), args...);
  return filled != nullptr ? filled : "";
}
#else
// Where the library has only the older call: nine long parameters.
long AsParameter(int value) { return value; }
long AsParameter(const char* value) { return static_cast<long>(reinterpret_cast<std::intptr_t>(value)); }
template <typename... Args>
std::string Parameters(const char* capability, Args... args) {
  long p[9] = {AsParameter(args)...};
  std::string unpadded = Unpadded(capability);
  const char* filled = tparm(unpadded.data(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  return filled != nullptr ? filled : "";
}
#endif

void Append(std::string& out, const char* capability) {
  if (capability != nullptr) out += Unpadded(capability);
}
void Append(std::string& out, const std::string& filled) { out += filled; }

// A cursor colour as a terminal reports it: printable, without separators.
bool PlausibleColour(const std::string& colour) {
  if (colour.empty() || colour.size() > 64 || colour == "?") return false;
  return std::all_of(colour.begin(), colour.end(), [](char c) { return c > ' ' && c < 0x7F && c != ';'; });
}

// Blank, code 0 and code 255 put no ink on the cell.
bool ShowsNoForeground(std::uint8_t character) { return character == ' ' || character == 0 || character == 255; }

// Waits up to the time (-1: without end) for the terminal to have input: 1,
// 0 when none came, -1 with errno. select, not poll, which some systems
// refuse for terminals.
int WaitForInput(int timeoutMs) {
  fd_set input;
  FD_ZERO(&input);
  FD_SET(STDIN_FILENO, &input);
  timeval wait{timeoutMs / 1000, static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  int ready = select(STDIN_FILENO + 1, &input, nullptr, nullptr, timeoutMs < 0 ? nullptr : &wait);
  return ready > 0 ? 1 : ready;
}

}  // namespace

std::unique_ptr<ConsoleDevice> OpenSystemConsole(std::string* why) { return TerminalDevice::Open(why); }

// A terminal stays open after the program; there is nothing to keep.
void KeepWindowToBeRead() {}

std::unique_ptr<TerminalDevice> TerminalDevice::Open(std::string* why) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *why = "needs an interactive terminal on standard input and standard output";
    return nullptr;
  }
  winsize size{};
  // A terminal that reports no size (0 x 0) is taken to be 80 x 25.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
      (size.ws_col < kScreenColumns || size.ws_row < kScreenRows)) {
    *why = "needs a terminal of at least 80 columns and 25 rows; this one has " + std::to_string(size.ws_col) +
           " x " + std::to_string(size.ws_row);
    return nullptr;
  }
  const bool utf8 = LocaleUsesUtf8();
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') {
    *why = "TERM is not set, so the terminal type is not known";
    return nullptr;
  }
  int result = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &result) != OK) {
    *why = "the terminal type in TERM is not known here";
    return nullptr;
  }
  if (cursor_address == nullptr) {
    *why = "this terminal type (TERM) cannot place the cursor";
    return nullptr;
  }
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    *why = "the terminal's modes cannot be read";
    return nullptr;
  }
  SetCrashRestore(modes, "");
  if (!SetKeyModes(modes)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    ClearCrashRestore();
    *why = "the terminal's modes cannot be set";
    return nullptr;
  }
  auto device = std::unique_ptr<TerminalDevice>(new TerminalDevice(utf8, modes));
  device->LoadTerminfoKeys();
  device->ComposeStart(type);
  device->out_ += device->start_;
  // The main screen still shows what was there before: clear it. The
  // alternate screen is never used, so that the last screen stays visible.
  device->ResetForSize();
  return device;
}

TerminalDevice::TerminalDevice(bool utf8, const termios& modes)
    : utf8_(utf8),
      savedModes_(modes),
      colours_(set_a_foreground != nullptr && set_a_background != nullptr && max_colors > 0 ? max_colors : 0),
      autoMarginGlitch_(auto_right_margin && !eat_newline_glitch),
      backColourErase_(back_color_erase || ErasesInBackground(std::getenv("TERM"))),
      decoder_(utf8) {
  if (colours_ > 0 && ShowsDirectColour()) {
    palette_ = Palette::kDirect;
  } else if (colours_ >= 256) {
    palette_ = Palette::k256;
  } else if (colours_ >= 16) {
    palette_ = Palette::k16;
  } else if (colours_ > 0) {
    palette_ = Palette::k8;
  }
}

void TerminalDevice::ComposeStart(const char* type) {
  // The key strings read from terminfo are those of keypad-transmit mode.
  Append(start_, keypad_xmit);
  // A cursor that shows on black cells, whatever the terminal's own colours;
  // the colour it had is asked for first, to be given back at the end.
  const char* setCursor = TerminfoString("Cs");
  const char* resetCursor = TerminfoString("Cr");
  std::string setColour;
  if (setCursor != nullptr && resetCursor != nullptr) {
    setCursorColour_ = setCursor;
    setColour = Parameters(setCursor, kCursorColour);
    Append(cursorColourBack_, resetCursor);
  } else if (TakesCursorColour(type)) {
    setColour = std::string("\x1b]12;") + kCursorColour + "\x07";
    cursorColourBack_ = "\x1b]112\x07";
  }
  if (!setColour.empty()) {
    start_ += kAskCursorColour;
    if (IgnoresCursorReset(type)) {
      cursorColourOnAnswer_ = setColour;
    } else {
      start_ += setColour;
    }
    awaitingCursorColour_ = true;
  }
  // Asked, these terminals send Esc and the key for Alt instead of setting
  // the eighth bit. Their own setting is saved first and put back at the end.
  if (TakesMetaModes(type)) {
    start_ += "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
    metaBack_ = "\x1b[?1039r\x1b[?1036r";
  }
  // The PC's cursor blinks: the entry's very visible cursor where that is
  // more than the normal one, else its cursor style for a blinking block.
  const char* styleCursor = TerminfoString("Ss");
  if (cursor_visible != nullptr && (cursor_normal == nullptr || std::strcmp(cursor_visible, cursor_normal) != 0)) {
    Append(start_, cursor_visible);
  } else if (styleCursor != nullptr) {
    Append(start_, cursor_normal);
    Append(start_, Parameters(styleCursor, 1));
    cursorStyleBack_ = TerminfoString("Se");
  } else {
    Append(start_, cursor_normal);
  }
  ComposeEnd();
}

void TerminalDevice::ComposeEnd() {
  end_.clear();
  Append(end_, exit_attribute_mode);
  Append(end_, cursorStyleBack_);
  Append(end_, cursor_normal);
  Append(end_, keypad_local);
  end_ += cursorColourBack_;
  end_ += metaBack_;
  // A crash still gives back what the start asked of the terminal.
  SetCrashRestore(savedModes_, end_);
}

void TerminalDevice::OnReport(const std::string& report) {
  // The cursor colour as it was: "12;" and the colour.
  if (!awaitingCursorColour_ || report.rfind("12;", 0) != 0) return;
  const std::string colour = report.substr(3);
  if (!PlausibleColour(colour)) return;
  awaitingCursorColour_ = false;
  cursorColourBack_.clear();
  if (setCursorColour_ != nullptr) {
    Append(cursorColourBack_, Parameters(setCursorColour_, colour.c_str()));
  } else {
    cursorColourBack_ = "\x1b]12;" + colour + "\x07";
  }
  ComposeEnd();
  if (!cursorColourOnAnswer_.empty() && !restored_) {
    out_ += cursorColourOnAnswer_;
    Send();
  }
}

TerminalDevice::~TerminalDevice() {
  if (!restored_) Restore(presented_);
}

void TerminalDevice::LoadTerminfoKeys() {
  struct Name {
    const char* cap;
    std::uint8_t scan;
  };
  static const Name kNames[] = {
      {"kcuu1", keys::kUp},      {"kcud1", keys::kDown},        {"kcub1", keys::kLeft},
      {"kcuf1", keys::kRight},   {"kpp", keys::kPgUp},          {"knp", keys::kPgDn},
      {"khome", keys::kHome},    {"kend", keys::kEnd},          {"kich1", keys::kInsert},
      {"kdch1", keys::kDelete},  {"kLFT5", keys::kCtrlLeft},    {"kRIT5", keys::kCtrlRight},
      {"kf1", keys::kF1 + 0},    {"kf2", keys::kF1 + 1},        {"kf3", keys::kF1 + 2},
      {"kf4", keys::kF1 + 3},    {"kf5", keys::kF1 + 4},        {"kf6", keys::kF1 + 5},
      {"kf7", keys::kF1 + 6},    {"kf8", keys::kF1 + 7},        {"kf9", keys::kF1 + 8},
      {"kf10", keys::kF1 + 9},   {"kslt", keys::kEnd},          {"kfnd", keys::kHome},
  };
  for (const Name& name : kNames) {
    if (const char* value = TerminfoString(name.cap); value != nullptr) decoder_.AddSequence(value, DosKey{0, name.scan});
  }
}

void TerminalDevice::ResetForSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    // Only 80x25 is ever drawn, so any size the terminal reports will do.
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = kScreenRows;
    columns_ = kScreenColumns;
  }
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

void TerminalDevice::Clear(const Screen* screen) {
  clearPending_ = false;
  Append(out_, exit_attribute_mode);
  pen_ = Pen{};
  clearBackground_ = kClearShowsDefault;
  if (colours_ == 0) {
    clearBackground_ = kClearShowsAny;  // without colours every blank looks alike
  } else if (backColourErase_ && screen != nullptr) {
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

bool TerminalDevice::BlankAfterClear(const Cell& cell) const {
  if (!ShowsNoForeground(cell.character)) return false;
  return clearBackground_ == kClearShowsAny || ((cell.attribute >> 4) & 7) == clearBackground_;
}

void TerminalDevice::MoveTo(int column, int row) {
  if (cursorColumn_ == column && cursorRow_ == row) return;
  if (cursorColumn_ != 0 && cursorRow_ == row && column > cursorColumn_ && parm_right_cursor != nullptr) {
    Append(out_, Parameters(parm_right_cursor, column - cursorColumn_));  // shorter along a row
  } else {
    Append(out_, Parameters(cursor_address, row - 1, column - 1));
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalDevice::AppendColour(bool background, int pc) {
  switch (palette_) {
    case Palette::kNone:
      return;
    case Palette::kDirect: {
      const std::uint8_t* rgb = kPcRgb[pc & 15];
      out_ += background ? "\x1b[48;2;" : "\x1b[38;2;";
      out_ += std::to_string(rgb[0]) + ';' + std::to_string(rgb[1]) + ';' + std::to_string(rgb[2]) + 'm';
      return;
    }
    case Palette::k256:
      Append(out_, Parameters(background ? set_a_background : set_a_foreground, k256OfPc[pc & 15]));
      return;
    case Palette::k16:
    case Palette::k8: {
      int ansi = kAnsiOfPc[pc & 7];
      if (palette_ == Palette::k16 && (pc & 0x08) != 0) ansi += 8;
      Append(out_, Parameters(background ? set_a_background : set_a_foreground, ansi));
      return;
    }
  }
}

void TerminalDevice::SetPen(const Cell& cell) {
  Pen wanted{cell.attribute & 0x7F, (cell.attribute & kBlinkBit) != 0};
  // On a PC a blinking blank looks like a blank; terminals that draw blink as
  // a bright background would show a grey block. The model keeps its blink.
  if (ShowsNoForeground(cell.character)) wanted.blink = false;
  if (pen_.foreground == wanted.foreground && pen_.blink == wanted.blink) return;
  // With 8 colours the bright half is shown in bold.
  auto bold = [&](const Pen& pen) { return palette_ == Palette::k8 && (pen.foreground & 0x08) != 0; };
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

void TerminalDevice::DrawCell(int column, int row, const Cell& cell) {
  const bool corner = column == columns_ && row == rows_;
  if (corner && autoMarginGlitch_ && exit_am_mode == nullptr) return;  // it would scroll the screen
  MoveTo(column, row);
  SetPen(cell);
  if (corner && autoMarginGlitch_) Append(out_, exit_am_mode);
  if (utf8_) {
    AppendUtf8(out_, Cp437Glyph(cell.character));
  } else {
    out_.push_back(AsciiStandIn(cell.character));
  }
  if (corner && autoMarginGlitch_) Append(out_, enter_am_mode);
  // At the terminal's last column the cursor may wait to wrap: its place is unknown.
  cursorColumn_ = column == columns_ ? 0 : column + 1;
}

void TerminalDevice::Draw(const Screen& screen) {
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

int TerminalDevice::Send() {
  std::size_t sent = 0;
  int error = 0;
  while (sent < out_.size()) {
    ssize_t put = write(STDOUT_FILENO, out_.data() + sent, out_.size() - sent);
    // A terminal that takes nothing holds the write; a request to end still ends it.
    if (put < 0 && errno == EINTR && TerminationSignal() != 0) break;
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      // What the terminal shows is no longer known.
      presentedValid_ = false;
      pen_ = Pen{};
      cursorColumn_ = 0;
      break;
    }
    sent += static_cast<std::size_t>(put);
  }
  out_.clear();
  return error;
}

int TerminalDevice::Present(const Screen& screen) {
  if (TestAndClearResize()) ResetForSize();
  if (!tooSmall_) Draw(screen);
  return Send();
}

void TerminalDevice::Beep() { Append(out_, bell != nullptr ? bell : "\a"); }

int TerminalDevice::ReadKey(std::optional<DosKey>* key) {
  for (;;) {
    if (!queue_.empty()) {
      *key = queue_.front();
      queue_.pop_front();
      return 0;
    }
    if (InterruptPending() || TerminationSignal() != 0 || ResizePending()) return 0;

    int ready = WaitForInput(decoder_.Waiting() ? kEscapeWaitMs : -1);
    if (ready < 0) return errno == EINTR ? 0 : errno;
    std::vector<DosKey> decoded;
    if (ready == 0) {
      decoder_.Timeout(decoded);
    } else {
      std::uint8_t bytes[256];
      ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
      if (got == 0 || (got < 0 && errno == EIO)) {
        RequestTermination(SIGHUP);  // the terminal has gone away
        return 0;
      }
      if (got < 0) return errno;
      DecodeBytes(bytes, static_cast<std::size_t>(got), decoded);
    }
    Queue(decoded);
  }
}

void TerminalDevice::DecodeBytes(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>& decoded) {
  DecodeKeyBytes(bytes, count, decoded);
  for (std::string report; decoder_.NextReport(&report);) OnReport(report);
}

void TerminalDevice::DecodeKeyBytes(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>& decoded) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t byte = bytes[i];
    // Undo the marking of breaks: 255 255 is a 255, 255 0 0 a break, 255 0 x a byte x.
    if (mark_ == 1) {
      mark_ = byte == 0 ? 2 : 0;
      if (byte == 0) continue;
    } else if (mark_ == 2) {
      mark_ = 0;
      if (byte == 0) {
        RaiseInterrupt();  // the Break key
        continue;
      }
    } else if (byte == 0xFF) {
      mark_ = 1;
      continue;
    }
    if (byte == kInterruptByte) {
      RaiseInterrupt();
    } else {
      decoder_.Feed(byte, decoded);
    }
  }
}

void TerminalDevice::Queue(const std::vector<DosKey>& decoded) {
  // Keys typed while the terminal is too small to show the editor are dropped.
  if (!tooSmall_) queue_.insert(queue_.end(), decoded.begin(), decoded.end());
}

void TerminalDevice::Poll() {
  if (WaitForInput(0) != 1) return;
  std::uint8_t bytes[256];
  ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got <= 0) return;  // what went wrong is for the next key read to report
  std::vector<DosKey> decoded;
  DecodeBytes(bytes, static_cast<std::size_t>(got), decoded);
  Queue(decoded);
}

void TerminalDevice::DiscardTypeAhead() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  queue_.clear();
  decoder_.Reset();
  mark_ = 0;
}

int TerminalDevice::Delay(int milliseconds) {
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  timespec left{};
  if (nanosleep(&wait, &left) == 0) return 0;  // a signal cuts it short; the caller looks at the flags
  long ms = static_cast<long>(left.tv_sec) * 1000 + (left.tv_nsec + 999999) / 1000000;
  return static_cast<int>(std::max(ms, 1L));
}

void TerminalDevice::Restore(const Screen& screen) {
  if (restored_) return;
  restored_ = true;
  // An answer about the cursor colour that came in after the last key.
  if (awaitingCursorColour_) Poll();
  if (TestAndClearResize()) ResetForSize();
  if (!tooSmall_) {
    Draw(screen);
  }
  out_ += end_;
  if (tooSmall_) {
    // Below the message about the size, where what follows can be read.
    cursorColumn_ = 0;
    MoveTo(1, std::min(2, rows_));
  }
  Send();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
  ClearCrashRestore();
}

}  // namespace keldoran
