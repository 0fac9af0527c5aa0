// The Windows console backend: draws the screen model with WriteConsoleOutputW
// (the PC's attribute bytes are the console's own) and turns the console's key
// events, with their control-key state, into DOS key presses.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "console/windows/signals.h"
#include "console/key_queue.h"

namespace keldoran {

class WindowsConsoleDevice final : public ConsoleDevice {
 public:
  // Takes over the console of standard input and output. Returns nothing,
  // with a reason in *why, when there is none to use or it is too small.
  static std::unique_ptr<WindowsConsoleDevice> Open(std::string* why);
  ~WindowsConsoleDevice() override;

  int Present(const Screen& screen) override;
  void Beep() override { beep_ = true; }
  int ReadKey(std::optional<DosKey>* key) override;
  void Poll() override;
  void DiscardTypeAhead() override;
  int Delay(int milliseconds) override;
  bool Showing() const override { return !tooSmall_; }

  void Restore(const Screen& screen) override;

 private:
  // The size of a console window, or false when it has none.
  static bool WindowSize(int* columns, int* rows);
  WindowsConsoleDevice() = default;
  // Reads the window's size and starts the display afresh for it: redrawn
  // whole, or the notice of a console too small.
  int ResetForSize();
  int Draw(const Screen& screen);
  // Takes in the pending input events without waiting.
  int ReadInputEvents();

  void* in_ = nullptr;
  void* out_ = nullptr;
  ConsoleAsFound found_;  // what is given back at every way out, a crash too
  int left_ = 0;  // the window's top-left cell in the buffer
  int top_ = 0;
  bool tooSmall_ = false;
  bool restored_ = false;
  bool beep_ = false;
  bool presentedValid_ = false;
  Screen presented_{};
  KeyQueue keys_;
};

}  // namespace keldoran
