// Process-wide flags that signal handlers set; everything else only reads and clears them.
#pragma once

namespace keldoran {

// Installs the handlers: SIGINT sets the interrupt flag, SIGTERM and SIGHUP ask
// the program to end, SIGWINCH notes a size change.
void InstallSignalHandlers();

bool InterruptPending();
void RaiseInterrupt();  // also used when the interrupt key arrives as a byte
void ClearInterrupt();

// The terminating signal received, or 0.
int TerminationSignal();
// Throws ProgramExit for a received SIGTERM or SIGHUP, so the program ends promptly.
void CheckTermination();

// Ends the program as that signal would, at the next check (a terminal
// that has gone away ends it as a hang-up does).
void RequestTermination(int signal);

// Whether the size changed since the last call; clears the note.
bool TestAndClearResize();
bool ResizePending();

}  // namespace keldoran
