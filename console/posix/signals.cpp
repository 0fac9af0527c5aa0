#include "console/signals.h"

#include <csignal>

#include "failure/io_check.h"

namespace keldoran {
namespace {

volatile std::sig_atomic_t interruptFlag = 0;
volatile std::sig_atomic_t terminationFlag = 0;
volatile std::sig_atomic_t resizeFlag = 0;

extern "C" void OnInterrupt(int) { interruptFlag = 1; }
extern "C" void OnTerminate(int signal) { terminationFlag = signal; }
extern "C" void OnResize(int) { resizeFlag = 1; }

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
  std::signal(SIGQUIT, SIG_IGN);
  // Ctrl+Z is an ordinary key in the program; a stop signal arriving after the
  // terminal is given back, before the exit, must not stop it either.
  std::signal(SIGTSTP, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

bool InterruptPending() { return interruptFlag != 0; }
void RaiseInterrupt() { interruptFlag = 1; }
void ClearInterrupt() { interruptFlag = 0; }

int TerminationSignal() { return terminationFlag; }

void CheckTermination() {
  if (int signal = terminationFlag; signal != 0) throw ProgramExit{128 + signal, signal};
}

void RequestTermination(int signal) { terminationFlag = signal; }

bool ResizePending() { return resizeFlag != 0; }

bool TestAndClearResize() {
  if (resizeFlag == 0) return false;
  resizeFlag = 0;
  return true;
}

}  // namespace keldoran
