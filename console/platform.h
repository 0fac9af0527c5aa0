// What the console layer needs of the platform it runs on, in one place:
// console/posix/ provides it for Unix (the terminal), console/windows/ for
// the Windows console. A port to another system provides these; the flags
// the handlers set are those of console/signals.h, kept once for all.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

namespace keldoran {

// Takes over the console of standard input and output, once it is known to be
// an interactive one of at least 80 columns and 25 rows. Returns nothing, with
// the reason in *why, when it cannot be used.
std::unique_ptr<ConsoleDevice> OpenSystemConsole(std::string* why);

// After a runtime error report or a refusal at start, once the console is
// given back: where the program runs in a console window of its own, which
// closes as it ends (Windows, started from Explorer), says so and waits for a
// key, so that the report can be read. Elsewhere it does nothing.
void KeepWindowToBeRead();

// Whether the text the program shows (on the terminal, and its words on
// standard error) is in UTF-8, as the locale says; decided once.
bool LocaleUsesUtf8();

// Installs the handlers. The interrupt key (SIGINT, Ctrl+Break) sets the
// interrupt flag; SIGTERM and SIGHUP, or the console window closing, ask the
// program to end; a size change and a continue after a stop are noted. On
// Unix, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT give the terminal back and
// end the program as they would; SIGXFSZ is ignored, so that a write past a
// file-size limit fails as a call.
void InstallSignalHandlers();

// After InstallSignalHandlers, for a run with no screen and so no interrupt
// key (the command line's options): the interrupt (Ctrl+C in the shell, on
// Windows also Ctrl+Break) asks the program to end, as SIGTERM does.
void InterruptEndsProgram();

// The signal that the program, once the console is given back, ends by after
// this request to end: the request's own where it is a signal, 0 where the
// platform has none and the exit status alone tells it.
int SignalToEndBy(int request);

}  // namespace keldoran
