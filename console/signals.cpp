/*
 * Holds four independent flags through which handlers leave word for the main program. The
 * handlers only store a value; the program acts later, when it polls. A repeated event before the
 * next look merges with the first.
 */
#include "console/signals.h"

#include <atomic>

#include "console/platform.h"
#include "failure/io_check.h"

namespace keldoran {
namespace {

// Set from signal handlers: only lock-free atomics are safe there.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> interruptFlag{0};
std::atomic<int> terminationFlag{0};
std::atomic<int> resizeFlag{0};
std::atomic<int> continuedFlag{0};

}  // namespace

bool InterruptPending() { return interruptFlag != 0; }
void RaiseInterrupt() { interruptFlag = 1; }
void ClearInterrupt() { interruptFlag = 0; }

int TerminationSignal() { return terminationFlag; }

void CheckTermination() {
  // The exit status follows the shell's custom: signal 15 gives 143. The flag stays set, so a
  // later check throws again.
  if (int signal = terminationFlag; signal != 0) throw ProgramExit{128 + signal, SignalToEndBy(signal)};
}

void RequestTermination(int signal) { terminationFlag = signal; }

void NoteResize() { resizeFlag = 1; }
bool ResizePending() { return resizeFlag != 0; }
// Reading and clearing in one step keeps a resize that arrives between the two from being lost.
bool TestAndClearResize() { return resizeFlag.exchange(0) != 0; }

void NoteContinued() { continuedFlag = 1; }
bool ContinuePending() { return continuedFlag != 0; }
bool TestAndClearContinued() { return continuedFlag.exchange(0) != 0; }

// Clears nothing, so it stays true until the flags are dealt with one by one.
bool AttentionPending() { return InterruptPending() || TerminationSignal() != 0 || ResizePending() || ContinuePending(); }

}  // namespace keldoran
