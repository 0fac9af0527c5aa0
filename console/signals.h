// Process-wide flags that signal handlers set; everything else only reads and clears them.
#pragma once

#ifndef _WIN32
#include <termios.h>

#include <string_view>
#endif

namespace keldoran {

// Installs the handlers: SIGINT sets the interrupt flag, SIGTERM and SIGHUP ask
// the program to end, SIGWINCH notes a size change, SIGCONT a continue after
// a stop; SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT give the terminal back and end the program as they would;
// SIGXFSZ is ignored, so that a write past a file-size limit fails as a call.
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

// Whether the program was continued after a stop since the last call (the
// shell may have put its own terminal modes back meanwhile); clears the note.
bool TestAndClearContinued();
bool ContinuePending();

#ifndef _WIN32
// What gives the terminal back after a crash: its modes and the bytes that
// end what the start asked of it, kept where the crash handler can use them
// without allocating. Called again whenever the bytes change; cleared once
// the terminal is given back. Bytes beyond a few kilobytes are dropped.
void SetCrashRestore(const termios& modes, std::string_view endBytes);
void ClearCrashRestore();
#endif

}  // namespace keldoran
