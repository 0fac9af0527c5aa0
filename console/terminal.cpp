#include "console/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <vector>

#include "console/cp437.h"
#include "console/io_check.h"
#include "console/signals.h"

namespace keldoran {
namespace {

// How long the rest of an escape sequence may take before a lone Esc counts.
constexpr int kEscapeWaitMs = 25;

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI numbers.
constexpr short kAnsiOfPc[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

const char* const kTooSmall = "KELDORAN needs a terminal of at least 80 columns and 25 rows.";

// The program's own key handling: Ctrl+\ interrupts at any moment (also while
// no key is read), Ctrl+C, Ctrl+S, Ctrl+Z and friends are ordinary codes, and
// Enter arrives as a carriage return.
void SetKeyModes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | IGNBRK);
  modes.c_iflag |= BRKINT;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VINTR] = kInterruptByte;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// A string capability of the terminal, or null where it has none.
char* TerminfoString(const char* capability) {
  char* value = tigetstr(const_cast<char*>(capability));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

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

std::unique_ptr<TerminalDevice> TerminalDevice::Open(std::string* why) {
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8 && NamesUtf8()) {
    // The locale asked for is not installed here, but the terminal speaks UTF-8.
    utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    *why = "the terminal type in TERM is not known here";
    return nullptr;
  }
  if (cursor_address == nullptr) {
    endwin();
    *why = "this terminal type (TERM) cannot place the cursor";
    return nullptr;
  }
  // The last screen must stay visible after the end, so the alternate screen
  // that curses may have switched to on start is left at once, and its
  // strings are emptied so that the end does not switch either.
  wrefresh(stdscr);
  if (char* leave = TerminfoString("rmcup"); leave != nullptr) {
    putp(leave);
    leave[0] = '\0';
  }
  if (char* enter = TerminfoString("smcup"); enter != nullptr) enter[0] = '\0';
  // The main screen still shows what was there before; curses believes it blank.
  if (clear_screen != nullptr) {
    putp(clear_screen);
    std::fflush(stdout);
  }

  bool bright = false;
  if (has_colors()) {
    start_color();
    // With the terminal's own colours as curses' default, every cell, blank
    // ones too, is drawn with its explicit black background.
    use_default_colors();
    bright = COLORS >= 16;
    for (short pc = 0; pc < 16; ++pc) {
      short ansi = kAnsiOfPc[pc & 7];
      if (bright && pc >= 8) ansi = static_cast<short>(ansi + 8);
      init_pair(static_cast<short>(pc + 1), ansi, COLOR_BLACK);
    }
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  SetKeyModes();
  def_prog_mode();

  auto device = std::unique_ptr<TerminalDevice>(new TerminalDevice(utf8, bright));
  device->LoadTerminfoKeys();
  return device;
}

TerminalDevice::TerminalDevice(bool utf8, bool brightColours)
    : utf8_(utf8), brightColours_(brightColours), decoder_(utf8) {}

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

void TerminalDevice::DrawCell(int column, int row, const Cell& cell) {
  int foreground = cell.attribute & 0x0F;
  attr_t attributes = 0;
  short pair = 0;
  if (has_colors()) pair = static_cast<short>(foreground + 1);
  if (foreground >= 8 && !brightColours_) attributes |= A_BOLD;
  if (cell.attribute & kBlinkBit) attributes |= A_BLINK;
  wchar_t glyph[2] = {L' ', L'\0'};
  if (utf8_) {
    glyph[0] = static_cast<wchar_t>(Cp437Glyph(cell.character));
  } else {
    glyph[0] = static_cast<wchar_t>(AsciiStandIn(cell.character));
  }
  cchar_t drawn;
  setcchar(&drawn, glyph, attributes, pair, nullptr);
  // Placing without advancing lets the bottom-right cell be drawn on an 80x25 terminal.
  mvwadd_wchnstr(stdscr, row - 1, column - 1, &drawn, 1);
}

int TerminalDevice::Present(const Screen& screen, bool now) {
  if (now) Update(screen);
  return 0;
}

void TerminalDevice::Update(const Screen& screen) {
  if (TakeResize()) HandleResize(screen);
  if (tooSmall_) return;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (presentedValid_ && presented_.At(column, row) == cell) continue;
      DrawCell(column, row, cell);
    }
  }
  presented_ = screen;
  presentedValid_ = true;
  wmove(stdscr, screen.cursorRow - 1, screen.cursorColumn - 1);
  wrefresh(stdscr);  // curses sends only what changed since the last refresh
}

void TerminalDevice::HandleResize(const Screen& screen) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return;
  resize_term(size.ws_row, size.ws_col);
  tooSmall_ = size.ws_col < kScreenColumns || size.ws_row < kScreenRows;
  werase(stdscr);
  clearok(curscr, TRUE);
  presentedValid_ = false;
  if (tooSmall_) {
    mvwaddnstr(stdscr, 0, 0, kTooSmall, size.ws_col > 0 ? size.ws_col : 1);
    wrefresh(stdscr);
  } else {
    Update(screen);
  }
}

void TerminalDevice::Beep() { beep(); }

std::optional<DosKey> TerminalDevice::ReadKey(const Screen& screen) {
  Update(screen);
  for (;;) {
    if (!queue_.empty() && !tooSmall_) {
      DosKey key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (TakeResize()) HandleResize(screen);
    if (InterruptPending() || TerminationSignal() != 0) return std::nullopt;

    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, decoder_.Waiting() ? kEscapeWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw ProgramExit{1};
    }
    std::vector<DosKey> decoded;
    if (ready == 0) {
      decoder_.Timeout(decoded);
    } else {
      std::uint8_t bytes[256];
      ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw ProgramExit{1};  // the terminal has gone away
      for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == kInterruptByte) {
          RaiseInterrupt();
        } else {
          decoder_.Feed(bytes[i], decoded);
        }
      }
    }
    // Keys typed while the terminal is too small to show the editor are dropped.
    if (!tooSmall_) queue_.insert(queue_.end(), decoded.begin(), decoded.end());
  }
}

void TerminalDevice::DiscardTypeAhead() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  queue_.clear();
  std::vector<DosKey> dropped;
  decoder_.Timeout(dropped);
}

void TerminalDevice::Delay(int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (TerminationSignal() != 0) return;
    if (TakeResize()) HandleResize(presented_);
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&wait, nullptr);  // a signal cuts it short; the loop looks at the flags
  }
}

void TerminalDevice::Restore(const Screen& screen) {
  if (restored_) return;
  restored_ = true;
  if (!tooSmall_) Update(screen);
  endwin();
  // curses leaves the cursor in the bottom-left corner; put it back where the
  // last screen had it, so that what follows appears there.
  if (!tooSmall_ && cursor_address != nullptr) {
    putp(tiparm(cursor_address, screen.cursorRow - 1, screen.cursorColumn - 1));
  }
  std::fflush(stdout);
}

}  // namespace keldoran
