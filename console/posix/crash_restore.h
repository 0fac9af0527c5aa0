// What gives the terminal back after a crash: its modes and the bytes that
// end what the start asked of it, kept where the crash handler
// (console/posix/signals.cpp) can use them without allocating.
#pragma once

#include <termios.h>

#include <string_view>

namespace keldoran {

// Called again whenever the bytes change; cleared once the terminal is given
// back. Bytes beyond a few kilobytes are dropped.
void SetCrashRestore(const termios& modes, std::string_view endBytes);
void ClearCrashRestore();

}  // namespace keldoran
