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

}  // namespace keldoran
