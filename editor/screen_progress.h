// What the screen shows while the search and the save work, and how the
// editor waits meanwhile: the console's own messages, delays and keys.
#pragma once

#include "console/console.h"
#include "savedata/progress.h"

namespace keldoran {

class ScreenProgress final : public Progress {
 public:
  explicit ScreenProgress(Console& console) : console_(console) {}
  // "PLEASE WAIT", left on the screen; "SAVING", blanked once saved.
  void Searching() override;
  void Saving() override;
  void Saved() override;
  void Pause(int milliseconds) override;
  void WaitingForLock() override;

 private:
  Console& console_;
};

}  // namespace keldoran
