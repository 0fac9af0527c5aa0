// The console device of the platform the build is for: the terminal on Unix,
// the Windows console on Windows.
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

}  // namespace keldoran
