// The handlers of console/platform.h on Unix, and the crash handler's way of
// giving the terminal back.
#include <fcntl.h>
#include <sys/select.h>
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

// The signals whose default ends the process, but the interrupt key's,
// SIGXFSZ and those the program ignores (all below), and the real-time ones:
// each asks the program to end, so that the terminal is given back before it
// does.
constexpr int kTerminationSignals[] = {
    SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL  // SIGIO where it ends a process; on the BSDs, where only SIGIO exists, it does nothing
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Those of a crash (a fault, an abort, a breakpoint, a call the system
// forbids): their handler gives the terminal back and lets the signal do
// what it would.
constexpr int kCrashSignals[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};

extern "C" void OnInterrupt(int) { RaiseInterrupt(); }
extern "C" void OnTerminate(int signal) { RequestTermination(signal); }
extern "C" void OnResize(int) { NoteResize(); }
extern "C" void OnContinue(int) { NoteContinued(); }

// Whether another process sent the signal (kill, sigqueue, tkill).
bool SentByAnotherProcess(const siginfo_t& info) {
  bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE;
#ifdef SI_TKILL
  sent = sent || info.si_code == SI_TKILL;
#endif
  return sent && info.si_pid != getpid();
}

// A write past a file-size limit (ulimit -f) fails (EFBIG) and is reported,
// and the system sends the writer SIGXFSZ with it: that one is let pass
// (Linux marks it sent by the process itself, other systems by the kernel).
// One that another process sends asks the program to end, as any other.
extern "C" void OnFileSizeLimit(int signal, siginfo_t* info, void*) {
  if (info != nullptr && SentByAnotherProcess(*info)) RequestTermination(signal);
}

// Only async-signal-safe calls from here: write, select, fcntl, tcsetattr,
// signal, raise.
char crashBytes[4096];
volatile std::sig_atomic_t crashLength = 0;
termios crashModes{};
volatile std::sig_atomic_t crashArmed = 0;
// A crash from a stack that has overflowed still has room for its handler.
alignas(16) char crashStack[64 * 1024];
// How long a terminal that takes no output may hold up the crash's bytes:
// so many waits of so long at most.
constexpr int kCrashWaits = 4;
constexpr suseconds_t kCrashWaitUs = 50000;

// Sends the bytes that end what the start asked of the terminal, for a
// moment at most whatever it does: its file description is made
// non-blocking meanwhile (it is the shell's too: its flags are put back).
void SendCrashBytes() {
  const auto length = static_cast<std::size_t>(crashLength);
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  const bool switched =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  int waits = 0;
  for (std::size_t sent = 0; sent < length;) {
    ssize_t put = write(STDOUT_FILENO, crashBytes + sent, length - sent);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || ++waits > kCrashWaits) break;
    fd_set output;
    FD_ZERO(&output);
    FD_SET(STDOUT_FILENO, &output);
    timeval wait{0, kCrashWaitUs};
    select(STDOUT_FILENO + 1, nullptr, &output, nullptr, &wait);
  }
  if (switched) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

extern "C" void OnCrash(int signal) {
  if (crashArmed != 0) {
    SendCrashBytes();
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
  for (int signal : kCrashSignals) {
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
  for (int signal : kTerminationSignals) Install(signal, OnTerminate);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // The real-time signals end a process too.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, OnTerminate);
#endif
  struct sigaction fileSizeLimit {};
  fileSizeLimit.sa_sigaction = OnFileSizeLimit;
  sigemptyset(&fileSizeLimit.sa_mask);
  fileSizeLimit.sa_flags = SA_SIGINFO;
  sigaction(SIGXFSZ, &fileSizeLimit, nullptr);
  Install(SIGWINCH, OnResize);
  Install(SIGCONT, OnContinue);
  std::signal(SIGQUIT, SIG_IGN);
  // Ctrl+Z is an ordinary key in the program; a stop signal arriving after the
  // terminal is given back, before the exit, must not stop it either.
  std::signal(SIGTSTP, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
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
