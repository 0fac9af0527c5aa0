// The flags of console/signals.h on Windows: Ctrl+Break is the interrupt key
// (a control event, never a key), and closing the console ends the program as
// a hang-up does on Unix.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "failure/io_check.h"
#include "console/signals.h"
#include "console/windows/signals.h"

namespace keldoran {
namespace {

constexpr int kHangUp = 1;  // the exit status is 128 + this, as after SIGHUP on Unix

std::atomic<int> interruptFlag{0};
std::atomic<int> terminationFlag{0};
std::atomic<int> resizeFlag{0};
HANDLE wake = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      interruptFlag = 1;
      break;
    case CTRL_C_EVENT:
      return TRUE;  // an ordinary key, which arrives as a key event
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      terminationFlag = kHangUp;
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
}

void* SignalWakeEvent() { return wake; }
void NoteResize() { resizeFlag = 1; }

bool InterruptPending() { return interruptFlag != 0; }
void RaiseInterrupt() { interruptFlag = 1; }
void ClearInterrupt() { interruptFlag = 0; }

int TerminationSignal() { return terminationFlag; }

void CheckTermination() {
  if (int signal = terminationFlag; signal != 0) throw ProgramExit{128 + signal, 0};
}

void RequestTermination(int signal) { terminationFlag = signal; }

bool ResizePending() { return resizeFlag != 0; }

bool TestAndClearResize() { return resizeFlag.exchange(0) != 0; }

// A Windows console program is never stopped and continued.
bool ContinuePending() { return false; }
bool TestAndClearContinued() { return false; }

}  // namespace keldoran
