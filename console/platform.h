// What the console layer needs of the platform it runs on, in one place:
// console/posix/ provides it for Unix (the terminal), console/windows/ for
// the Windows console. A port to another system provides these; the flags
// the handlers set are those of console/signals.h, kept once for all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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
// standard error) is in UTF-8, as the locale says; decided once. On Windows
// it always is: names come from the system in UTF-16, and ForStandardError
// puts the words into the console's code page.
bool LocaleUsesUtf8();

// Text from outside (a name, an argument, words holding them) as it is to be
// written to standard error: escaped as Printable does, in the encoding
// that is read there. On Windows, where the console reads its code page, a
// character the page lacks is written as its code (\u03bb, \U0001f600).
std::string ForStandardError(std::string_view text);

// Installs the handlers. The interrupt key (SIGINT, Ctrl+Break) sets the
// interrupt flag; every other signal whose default ends a process (SIGTERM,
// SIGHUP, SIGALRM, SIGUSR1 and the rest), or the console window closing, asks
// the program to end; a size change and a continue after a stop are noted. On
// Unix, the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) give the terminal back and end the program as they would; the
// SIGXFSZ that the system sends for a write past a file-size limit is let
// pass, so that the write fails as a call, and only one sent from outside
// asks the program to end.
void InstallSignalHandlers();

// After InstallSignalHandlers, for a run with no screen and so no interrupt
// key (the command line's options): the interrupt (Ctrl+C in the shell, on
// Windows also Ctrl+Break) asks the program to end, as SIGTERM does.
void InterruptEndsProgram();

// The signal that the program, once the console is given back, ends by after
// this request to end: the request's own where it is a signal, 0 where the
// platform has none and the exit status alone tells it.
int SignalToEndBy(int request);

// Writes the text to standard output or error (a stdio stream), what the
// stream buffers first. Where the descriptor is non-blocking and falls
// behind, it waits as a blocking one would; once the program is asked to
// end, a moment at most. Returns whether all of it was written.
bool WriteToStream(std::FILE* stream, std::string_view text);

}  // namespace keldoran
