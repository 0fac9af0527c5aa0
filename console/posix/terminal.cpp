#include "console/posix/terminal.h"

// Only the terminfo layer of the curses library is used: the program draws
// the screen itself, so that it knows what reaches the terminal, in one
// write per update, and no handler of the library's screen layer is ever
// installed.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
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

// Light grey, the PC's cursor on the program's black cells.
constexpr const char* kCursorColour = "rgb:c0/c0/c0";

// A string capability of the terminal, or null where it has none.
const char* TerminfoString(const char* capability) {
  char* value = tigetstr(const_cast<char*>(capability));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void Append(std::string& out, const char* capability) {
  if (capability != nullptr) out += capability;
}

// Blank, code 0 and code 255 put no ink on the cell.
bool ShowsNoForeground(std::uint8_t character) { return character == ' ' || character == 0 || character == 255; }

// Whether the locale variables name a UTF-8 character set.
bool NamesUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    std::string lower(value);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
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
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8 && NamesUtf8()) {
    // The locale asked for is not installed here, but the terminal speaks UTF-8.
    utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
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
  // A cursor that shows on black cells, whatever the terminal's own colours.
  const char* setCursor = TerminfoString("Cs");
  const char* resetCursor = TerminfoString("Cr");
  if (setCursor != nullptr && resetCursor != nullptr) {
    Append(device->start_, tiparm(setCursor, kCursorColour));
    Append(device->end_, resetCursor);
  } else if (TakesCursorColour(type)) {
    device->start_ += std::string("\x1b]12;") + kCursorColour + "\x07";
    device->end_ += "\x1b]112\x07";
  }
  // xterm sets the eighth bit for Alt by default; asked, it sends Esc and the
  // key instead. Its own setting is saved first and put back at the end.
  if (std::strncmp(type, "xterm", 5) == 0) {
    device->start_ += "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
    device->end_ += "\x1b[?1039r\x1b[?1036r";
  }
  device->out_ += device->start_;
  // A crash still gives back what the start asked of the terminal.
  std::string crashEnd;
  Append(crashEnd, exit_attribute_mode);
  Append(crashEnd, cursor_normal);
  SetCrashRestore(modes, crashEnd + device->end_);
  // The main screen still shows what was there before: clear it. The
  // alternate screen is never used, so that the last screen stays visible.
  device->ResetForSize();
  Append(device->out_, cursor_normal);
  return device;
}

TerminalDevice::TerminalDevice(bool utf8, const termios& modes)
    : utf8_(utf8),
      savedModes_(modes),
      colours_(set_a_foreground != nullptr && max_colors > 0 ? max_colors : 0),
      autoMarginGlitch_(auto_right_margin && !eat_newline_glitch),
      decoder_(utf8) {}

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
  Append(out_, exit_attribute_mode);
  Append(out_, clear_screen);
  pen_ = Pen{};
  presentedValid_ = false;
  cursorColumn_ = 1;
  cursorRow_ = 1;
  if (tooSmall_) {
    out_.append(kTooSmall, std::min<std::size_t>(std::strlen(kTooSmall), static_cast<std::size_t>(columns_)));
    cursorColumn_ = 0;
  }
}

void TerminalDevice::MoveTo(int column, int row) {
  if (cursorColumn_ == column && cursorRow_ == row) return;
  Append(out_, tiparm(cursor_address, row - 1, column - 1));
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalDevice::SetPen(const Cell& cell) {
  Pen wanted{cell.attribute & 0x7F, (cell.attribute & kBlinkBit) != 0};
  // On a PC a blinking blank looks like a blank; terminals that draw blink as
  // a bright background would show a grey block. The model keeps its blink.
  if (ShowsNoForeground(cell.character)) wanted.blink = false;
  if (pen_.foreground == wanted.foreground && pen_.blink == wanted.blink) return;
  // Without 16 colours the bright half is shown in bold.
  auto bold = [&](const Pen& pen) { return colours_ < 16 && (pen.foreground & 0x08) != 0; };
  const bool reset = pen_.foreground < 0 || (bold(pen_) && !bold(wanted)) || (pen_.blink && !wanted.blink) ||
                     (pen_.foreground & 0x70) != (wanted.foreground & 0x70);
  if (reset) {
    Append(out_, exit_attribute_mode);
    if (colours_ > 0) Append(out_, tiparm(set_a_background, kAnsiOfPc[(wanted.foreground >> 4) & 7]));
  }
  if (bold(wanted) && (reset || !bold(pen_))) Append(out_, enter_bold_mode);
  if (wanted.blink && (reset || !pen_.blink)) Append(out_, enter_blink_mode);
  if (colours_ > 0 && (reset || (pen_.foreground & 0x0F) != (wanted.foreground & 0x0F))) {
    int ansi = kAnsiOfPc[wanted.foreground & 7];
    if (colours_ >= 16 && (wanted.foreground & 0x08) != 0) ansi += 8;
    Append(out_, tiparm(set_a_foreground, ansi));
  }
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
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (presentedValid_ && presented_.At(column, row) == cell) continue;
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

    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, decoder_.Waiting() ? kEscapeWaitMs : -1);
    if (ready < 0) return errno == EINTR ? 0 : errno;
    std::vector<DosKey> decoded;
    if (ready == 0) {
      decoder_.Timeout(decoded);
    } else {
      std::uint8_t bytes[256];
      ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
      if (got == 0 || (got < 0 && errno == EIO && (input.revents & POLLHUP) != 0)) {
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
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) != 1 || (input.revents & POLLIN) == 0) return;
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
  if (TestAndClearResize()) ResetForSize();
  if (!tooSmall_) {
    Draw(screen);
  }
  Append(out_, exit_attribute_mode);
  Append(out_, cursor_normal);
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
