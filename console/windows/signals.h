// What the Windows console's control handler shares with the console backend.
#pragma once

namespace keldoran {

// An event that the handler sets, so that a wait for a key or a delay wakes up.
void* SignalWakeEvent();

// The console as the program found it: its modes, cursor and colour.
struct ConsoleAsFound {
  void* in = nullptr;
  void* out = nullptr;
  unsigned long inMode = 0;
  unsigned long outMode = 0;
  unsigned long cursorSize = 25;
  bool cursorVisible = true;
  unsigned short attributes = 7;
};
// Puts it back as it was found.
void GiveBack(const ConsoleAsFound& found);
// What a crash (an exception nothing handles, an abort) gives back before
// the process ends; cleared once the console is given back.
void SetCrashRestore(const ConsoleAsFound& found);
void ClearCrashRestore();

}  // namespace keldoran
