// The handlers of console/platform.h on Windows: Ctrl+Break is the interrupt
// key (a control event, never a key), and closing the console ends the
// program as a hang-up does on Unix.
#include <windows.h>

#include <csignal>

#include "console/platform.h"
#include "console/signals.h"
#include "console/windows/signals.h"

namespace keldoran {
namespace {

constexpr int kHangUp = 1;  // the exit status is 128 + this, as after SIGHUP on Unix

HANDLE wake = nullptr;
// Ctrl+C and Ctrl+Break end a run that has no interrupt key, as SIGINT does.
volatile LONG interruptEnds = 0;
constexpr int kInterrupt = 2;  // SIGINT's number: the exit status is 130

ConsoleAsFound crashRestore;
volatile LONG crashArmed = 0;

void GiveBackAfterCrash() {
  if (InterlockedExchange(&crashArmed, 0) != 0) GiveBack(crashRestore);
}

// The crash stays a crash: the system's handling (the report, the status) follows.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  GiveBackAfterCrash();
  return EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void OnAbort(int) {
  GiveBackAfterCrash();
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

BOOL WINAPI OnControl(DWORD event) {
  if (interruptEnds != 0 && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
    RequestTermination(kInterrupt);
    if (wake != nullptr) SetEvent(wake);
    return TRUE;
  }
  switch (event) {
    case CTRL_BREAK_EVENT:
      RaiseInterrupt();
      break;
    case CTRL_C_EVENT:
      return TRUE;  // an ordinary key, which arrives as a key event
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestTermination(kHangUp);
      break;
    default:
      return FALSE;
  }
  if (wake != nullptr) SetEvent(wake);
  return TRUE;
}

}  // namespace

void InstallSignalHandlers() {
  wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
}

void InterruptEndsProgram() { InterlockedExchange(&interruptEnds, 1); }

void GiveBack(const ConsoleAsFound& found) {
  CONSOLE_CURSOR_INFO cursor{found.cursorSize, found.cursorVisible ? TRUE : FALSE};
  SetConsoleCursorInfo(found.out, &cursor);
  SetConsoleTextAttribute(found.out, found.attributes);
  SetConsoleMode(found.in, found.inMode);
  SetConsoleMode(found.out, found.outMode);
}

void SetCrashRestore(const ConsoleAsFound& found) {
  crashRestore = found;
  InterlockedExchange(&crashArmed, 1);
}

void ClearCrashRestore() { InterlockedExchange(&crashArmed, 0); }

// Windows has no signal to end by: the status alone says it.
int SignalToEndBy(int) { return 0; }

void* SignalWakeEvent() { return wake; }

}  // namespace keldoran
