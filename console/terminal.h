// The terminal backend: shows the screen model through curses and turns the
// terminal's key sequences into DOS key presses.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/key_decoder.h"

namespace keldoran {

class TerminalDevice final : public ConsoleDevice {
 public:
  // Takes over the terminal on standard input and output. Returns nothing,
  // with a reason in *why, when the terminal cannot be used.
  static std::unique_ptr<TerminalDevice> Open(std::string* why);
  ~TerminalDevice() override;

  int Present(const Screen& screen, bool now) override;
  void Beep() override;
  std::optional<DosKey> ReadKey(const Screen& screen) override;
  void DiscardTypeAhead() override;
  void Delay(int milliseconds) override;

  // Gives the terminal back in the modes it had, leaving the last screen
  // visible and the cursor where the model has it.
  void Restore(const Screen& screen);

 private:
  TerminalDevice(bool utf8, bool brightColours);
  void LoadTerminfoKeys();
  void HandleResize(const Screen& screen);
  void DrawCell(int column, int row, const Cell& cell);
  void Update(const Screen& screen);

  bool utf8_;
  bool brightColours_;  // 16 real colours; otherwise bold gives the bright half
  bool tooSmall_ = false;
  bool restored_ = false;
  bool presentedValid_ = false;
  Screen presented_{};
  KeyDecoder decoder_;
  std::deque<DosKey> queue_;
};

}  // namespace keldoran
