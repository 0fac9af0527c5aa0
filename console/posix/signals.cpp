// The handlers of console/platform.h on Unix, and the crash handler's way of
// giving the terminal back.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/platform.h"
#include "console/posix/crash_restore.h"
#include "console/signals.h"

namespace keldoran {
namespace {

extern "C" void OnInterrupt(int) { RaiseInterrupt(); }
extern "C" void OnTerminate(int signal) { RequestTermination(signal); }
extern "C" void OnResize(int) { NoteResize(); }
extern "C" void OnContinue(int) { NoteContinued(); }

// Only async-signal-safe calls from here: write, tcsetattr, signal, raise.
char crashBytes[4096];
volatile std::sig_atomic_t crashLength = 0;
termios crashModes{};
volatile std::sig_atomic_t crashArmed = 0;
// A crash from a stack that has overflowed still has room for its handler.
alignas(16) char crashStack[64 * 1024];

extern "C" void OnCrash(int signal) {
  if (crashArmed != 0) {
    const auto length = static_cast<std::size_t>(crashLength);
    for (std::size_t sent = 0; sent < length;) {
      ssize_t put = write(STDOUT_FILENO, crashBytes + sent, length - sent);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      sent += static_cast<std::size_t>(put);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
  }
  // The crash stays a crash: the default action (a core dump, the status) follows.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallCrashHandlers() {
  stack_t stack{};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  sigaltstack(&stack, nullptr);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
  }
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for a key or a delay wakes up at once
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Install(SIGINT, OnInterrupt);
  Install(SIGTERM, OnTerminate);
  Install(SIGHUP, OnTerminate);
  Install(SIGWINCH, OnResize);
  Install(SIGCONT, OnContinue);
  std::signal(SIGQUIT, SIG_IGN);
  // Ctrl+Z is an ordinary key in the program; a stop signal arriving after the
  // terminal is given back, before the exit, must not stop it either.
  std::signal(SIGTSTP, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) fails the write that would pass it, which
  // is then reported, instead of killing the program with the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
  InstallCrashHandlers();
}

void InterruptEndsProgram() { Install(SIGINT, OnTerminate); }

int SignalToEndBy(int request) { return request; }

void SetCrashRestore(const termios& modes, std::string_view endBytes) {
  crashLength = 0;  // a crash meanwhile sends none of the bytes rather than half of them
  // The compiler may not move the plain stores across the flags a handler reads.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crashModes = modes;
  const std::size_t length = std::min(endBytes.size(), sizeof crashBytes);
  std::memcpy(crashBytes, endBytes.data(), length);
  crashLength = static_cast<std::sig_atomic_t>(length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crashArmed = 1;
}

void ClearCrashRestore() { crashArmed = 0; }

}  // namespace keldoran
