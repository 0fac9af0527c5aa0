// Process-wide flags that the platform's handlers set (console/platform.h
// installs them) at any moment; everything else only reads and clears them.
#pragma once

namespace keldoran {

bool InterruptPending();
void RaiseInterrupt();  // also used when the interrupt key arrives as a byte
void ClearInterrupt();

// The terminating signal received (or the platform's like of it), or 0.
int TerminationSignal();
// Throws ProgramExit for a received request to end, so the program ends promptly.
void CheckTermination();
// Ends the program as that signal would, at the next check (a terminal
// that has gone away ends it as a hang-up does).
void RequestTermination(int signal);

// A change of the console's size: noted; whether it changed since the last
// call, clearing the note.
void NoteResize();
bool TestAndClearResize();
bool ResizePending();

// A continue after a stop (the shell may have put its own terminal modes
// back meanwhile): noted; whether one came since the last call, clearing it.
void NoteContinued();
bool TestAndClearContinued();
bool ContinuePending();

// Whether any flag asks the program to look before it waits on.
bool AttentionPending();

}  // namespace keldoran
