#include "console/posix/terminal.h"

// Only the terminfo layer of the curses library is used: the program draws
// the screen itself, so that it knows what reaches the terminal, in one
// write per update, and no handler of the library's screen layer is ever
// installed.
#include <curses.h>
#include <term.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/platform.h"
#include "console/posix/crash_restore.h"
#include "console/posix/terminfo.h"
#include "console/signals.h"

namespace keldoran {
namespace {

// Light grey, the PC's cursor on the program's black cells.
constexpr const char* kCursorColour = "rgb:c0/c0/c0";
// Asks the terminal for its cursor colour; the answer comes with the keys.
constexpr const char* kAskCursorColour = "\x1b]12;?\x07";
// Asks xterm whether its user's cursor blinks (its cursorBlink resource, which
// DECRQM ?13 tells; ?12 tells only what a program asked for).
constexpr const char* kAskCursorBlink = "\x1b[?13$p";
// How long the answer to the start's question may take, over a slow link too.
constexpr int kAnswerWaitMs = 1000;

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

// A cursor colour as a terminal reports it: printable, without separators.
bool PlausibleColour(const std::string& colour) {
  if (colour.empty() || colour.size() > 64 || colour == "?") return false;
  return std::all_of(colour.begin(), colour.end(), [](char c) { return c > ' ' && c < 0x7F && c != ';'; });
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
  const TerminalEnvironment environment = ReadTerminalEnvironment();
  if (environment.term.empty()) {
    *why = "TERM is not set, so the terminal type is not known";
    return nullptr;
  }
  int result = 0;
  if (setupterm(environment.term.c_str(), STDOUT_FILENO, &result) != OK) {
    *why = "unknown terminal type '" + environment.term + "' (TERM)";
    return nullptr;
  }
  if (cursor_address == nullptr) {
    *why = "the terminal type '" + environment.term + "' (TERM) cannot place the cursor";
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
  auto device = std::unique_ptr<TerminalDevice>(new TerminalDevice(DescribeTerminal(environment, utf8), modes));
  device->output_.Add(device->start_);
  // The main screen still shows what was there before: clear it. The
  // alternate screen is never used, so that the last screen stays visible.
  device->ResetForSize();
  return device;
}

TerminalDevice::TerminalDevice(const TerminalKind& kind, const termios& modes)
    : kind_(kind), savedModes_(modes), output_(kind_), input_(kind_.utf8) {
  input_.LoadTerminfoKeys();
  ComposeStart();
}

void TerminalDevice::ComposeStart() {
  // The key strings read from terminfo are those of keypad-transmit mode.
  Append(start_, keypad_xmit);
  input_.AwaitReport(false);
  Append(resume_, keypad_xmit);
  ComposeCursorColour();
  // Asked, these terminals send Esc and the key for Alt instead of setting
  // the eighth bit. Their own setting is saved first and put back at the end.
  std::string modes;
  if (kind_.takesMetaModes) {
    start_ += "\x1b[?1036s\x1b[?1039s";
    modes += "\x1b[?1036h\x1b[?1039h";
    metaBack_ = "\x1b[?1039r\x1b[?1036r";
  }
  ComposeCursorShape(&modes);
  start_ += modes;
  resume_ += modes;
  input_.AwaitReport(awaitingCursorColour_ || awaitingCursorBlink_);
  ComposeEnd();
}

std::string TerminalDevice::CursorColourSetter(const char* colour) const {
  if (kind_.setCursorColour != nullptr) return Parameters(kind_.setCursorColour, colour);
  return std::string("\x1b]12;") + colour + "\x07";
}

void TerminalDevice::ComposeCursorColour() {
  // A cursor that shows on black cells, whatever the terminal's own colours.
  if (kind_.setCursorColour == nullptr && !kind_.takesCursorColour) return;
  const std::string setColour = CursorColourSetter(kCursorColour);
  if (!kind_.ignoresCursorReset) {
    // Given back by the terminal's own reset, never by a colour it reported:
    // its answer can come after the change (alacritty), or be no colour to
    // set (alacritty's default cursor reports black).
    start_ += setColour;
    cursorColourSet_ = setColour;
    if (kind_.resetCursorColour != nullptr) {
      Append(cursorColourBack_, kind_.resetCursorColour);
    } else {
      cursorColourBack_ = "\x1b]112\x07";
    }
    return;
  }
  // The reset does nothing here (rxvt), and no colour is reported so far: the
  // cursor gets back the colour it is drawn in unless told otherwise, the
  // foreground's, by its palette number.
  if (kind_.foregroundNumber >= 0) {
    start_ += setColour;
    cursorColourSet_ = setColour;
    cursorColourBack_ = CursorColourSetter(std::to_string(kind_.foregroundNumber).c_str());
    return;
  }
  // Where that is not known, the colour changes only once the terminal has
  // reported its own, so that the answer is never the program's colour.
  start_ += kAskCursorColour;
  cursorColourOnAnswer_ = setColour;
  awaitingCursorColour_ = true;
}

void TerminalDevice::ComposeCursorShape(std::string* modes) {
  // The PC's cursor blinks: the entry's very visible cursor where that is
  // more than the normal one, else its cursor style for a blinking block.
  const char* styleCursor = TerminfoString("Ss");
  if (cursor_visible != nullptr && (cursor_normal == nullptr || std::strcmp(cursor_visible, cursor_normal) != 0)) {
    if (kind_.tellsCursorBlink) {
      // Where the user's cursor blinks already, asking again would stop it
      // (xterm turns it off): the request waits for the terminal's word.
      start_ += kAskCursorBlink;
      cursorShapeOnAnswer_ = Unpadded(cursor_visible);
      awaitingCursorBlink_ = true;
      blinkAnswerDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
      return;
    }
    Append(*modes, cursor_visible);
    cursorShapeSet_ = true;
  } else if (styleCursor != nullptr) {
    Append(*modes, cursor_normal);
    *modes += Parameters(styleCursor, 1);
    cursorStyleBack_ = TerminfoString("Se");
    cursorShapeSet_ = true;
  } else {
    Append(*modes, cursor_normal);
    cursorShapeSet_ = true;
  }
}

void TerminalDevice::SettleCursorBlink(bool blinksAlready) {
  awaitingCursorBlink_ = false;
  if (!blinksAlready) {
    output_.Add(cursorShapeOnAnswer_);
    resume_ += cursorShapeOnAnswer_;
    cursorShapeSet_ = true;
    ComposeEnd();
  }
  input_.AwaitReport(awaitingCursorColour_);
}

void TerminalDevice::ComposeEnd() {
  end_.clear();
  Append(end_, exit_attribute_mode);
  if (cursorShapeSet_) {
    Append(end_, cursorStyleBack_);
    Append(end_, cursor_normal);
  }
  Append(end_, keypad_local);
  end_ += cursorColourBack_;
  end_ += metaBack_;
  // A crash still gives back what the start asked of the terminal.
  SetCrashRestore(savedModes_, end_);
}

void TerminalDevice::OnReport(const std::string& report) {
  // Whether the user's cursor blinks: "[?13;" and 1 or 3 where it does.
  if (awaitingCursorBlink_ && report.rfind("[?13;", 0) == 0) {
    SettleCursorBlink(report.rfind("[?13;1$", 0) == 0 || report.rfind("[?13;3$", 0) == 0);
    if (!restored_) output_.Send();
    return;
  }
  // The cursor colour as it was: "12;" and the colour.
  if (!awaitingCursorColour_ || report.rfind("12;", 0) != 0) return;
  const std::string colour = report.substr(3);
  if (!PlausibleColour(colour)) return;
  awaitingCursorColour_ = false;
  input_.AwaitReport(awaitingCursorBlink_);
  cursorColourBack_ = CursorColourSetter(colour.c_str());
  ComposeEnd();
  if (!restored_) {
    output_.Add(cursorColourOnAnswer_);
    cursorColourSet_ = cursorColourOnAnswer_;
    output_.Send();
  }
}

void TerminalDevice::Resume() {
  // The shell had the terminal meanwhile: its modes, and what it drew.
  SetKeyModes(savedModes_);
  output_.Add(resume_);
  output_.Add(cursorColourSet_);
  ResetForSize();
}

TerminalDevice::~TerminalDevice() {
  if (!restored_) Restore(output_.Shown());
}

void TerminalDevice::ResetForSize() {
  const TerminalSize size = ReadTerminalSize();
  output_.StartAfresh(size);
}

int TerminalDevice::Present(const Screen& screen) {
  const bool continued = TestAndClearContinued();
  const bool resized = TestAndClearResize();
  if (continued) {
    Resume();
  } else if (resized) {
    ResetForSize();
  }
  if (!output_.TooSmall()) output_.Draw(screen);
  return output_.Send();
}

void TerminalDevice::Beep() { output_.Add(Unpadded(bell != nullptr ? bell : "\a")); }

int TerminalDevice::ReadKey(std::optional<DosKey>* key) {
  return keys_.Next(key, [&]() -> std::optional<int> {
    int idleMs = -1;
    if (awaitingCursorBlink_) {
      // No word from the terminal in time: its cursor is taken not to blink.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(blinkAnswerDue_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        SettleCursorBlink(false);
        if (int error = output_.Send(); error != 0) return error;
      } else {
        idleMs = static_cast<int>(left.count());
      }
    }
    std::vector<DosKey> decoded;
    std::optional<int> result = input_.WaitAndDecode(&decoded, idleMs);
    TakeIn(decoded);
    return result;
  });
}

void TerminalDevice::TakeIn(const std::vector<DosKey>& keys) {
  for (std::string report; input_.NextReport(&report);) OnReport(report);
  // Keys typed while the terminal is too small to show the editor are dropped.
  if (!output_.TooSmall()) keys_.Add(keys);
}

void TerminalDevice::Poll() {
  std::vector<DosKey> decoded;
  input_.Poll(&decoded);
  TakeIn(decoded);
}

void TerminalDevice::DiscardTypeAhead() {
  input_.Discard();
  keys_.Clear();
}

int TerminalDevice::Delay(int milliseconds) {
  // A signal cuts the wait short, and the caller looks at the flags. One that
  // came after the caller looked, before the sleep began, would not: so the
  // sleep goes in slices, a request to end looked for before each.
  constexpr int kSliceMs = 100;
  for (int left = milliseconds; left > 0;) {
    if (TerminationSignal() != 0) return left;
    const int slice = std::min(left, kSliceMs);
    timespec wait{0, static_cast<long>(slice) * 1000000L};
    timespec rest{};
    if (nanosleep(&wait, &rest) != 0) {
      const long restMs = static_cast<long>(rest.tv_sec) * 1000 + (rest.tv_nsec + 999999) / 1000000;
      return static_cast<int>(std::max(left - slice + restMs, 1L));
    }
    left -= slice;
  }
  return 0;
}

void TerminalDevice::StepBelow() {
  if (output_.TooSmall()) return;  // the cursor stands below the notice already
  output_.MoveBelowScreen();
  output_.Send();
}

void TerminalDevice::Restore(const Screen& screen) {
  if (restored_) return;
  restored_ = true;
  // An answer about the cursor colour that came in after the last key.
  if (awaitingCursorColour_) Poll();
  if (TestAndClearResize()) ResetForSize();
  if (!output_.TooSmall()) output_.Draw(screen);
  output_.Add(end_);
  if (output_.TooSmall()) output_.MoveBelowNotice();
  output_.Send();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
  ClearCrashRestore();
}

}  // namespace keldoran
