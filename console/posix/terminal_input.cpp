#include "console/posix/terminal_input.h"

#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/posix/terminfo.h"
#include "console/signals.h"

namespace keldoran {
namespace {

// How long the rest of an escape sequence may take before a lone Esc counts.
// A terminal sends a key's sequence in one write, which arrives in one read
// even over a network; 25 ms is far beyond that, and still too short for a
// person to notice after pressing Esc alone.
constexpr int kEscapeWaitMs = 25;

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

TerminalSize ReadTerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0) {
    return TerminalSize{size.ws_row, size.ws_col};
  }
  return TerminalSize{};
}

void TerminalInput::LoadTerminfoKeys() {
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

std::optional<int> TerminalInput::WaitAndDecode(std::vector<DosKey>* keys) {
  int ready = WaitForInput(decoder_.Waiting() ? kEscapeWaitMs : -1);
  if (ready < 0) return errno == EINTR ? 0 : errno;
  if (ready == 0) {
    decoder_.Timeout(*keys);
    return std::nullopt;
  }
  std::uint8_t bytes[256];
  ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (got == 0 || (got < 0 && errno == EIO)) {
    RequestTermination(SIGHUP);  // the terminal has gone away
    return 0;
  }
  if (got < 0) return errno;
  Decode(bytes, static_cast<std::size_t>(got), keys);
  return std::nullopt;
}

void TerminalInput::Poll(std::vector<DosKey>* keys) {
  if (WaitForInput(0) != 1) return;
  std::uint8_t bytes[256];
  ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got <= 0) return;  // what went wrong is for the next key read to report
  Decode(bytes, static_cast<std::size_t>(got), keys);
}

void TerminalInput::Decode(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>* keys) {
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
      decoder_.Feed(byte, *keys);
    }
  }
}

void TerminalInput::Discard() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.Reset();
  mark_ = 0;
}

}  // namespace keldoran
