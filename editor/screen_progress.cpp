#include "editor/screen_progress.h"

#include "console/signals.h"

namespace keldoran {

void ScreenProgress::Searching() {
  WriteAt(console_, "PLEASE WAIT", 0, 23, colours::kBlinkingWhite);
  UpdateScreen(console_);  // it covers the search, which may take a while
}

void ScreenProgress::Saving() {
  WriteAt(console_, "SAVING", 36, 23, colours::kBlinkingWhite);
  UpdateScreen(console_);
}

void ScreenProgress::Saved() { WriteAt(console_, "      ", 36, 23, colours::kBlack); }

void ScreenProgress::Pause(int milliseconds) { Delay(console_, milliseconds); }

void ScreenProgress::WaitingForLock() {
  console_.device.Poll();
  CheckInterrupt(console_);
  CheckTermination();
}

}  // namespace keldoran
