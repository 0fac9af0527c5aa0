// The terminal backend: draws the screen model with the terminal's own
// control strings (from terminfo), one write per update, and turns the
// terminal's key sequences into DOS key presses.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"

namespace keldoran {

class TerminalDevice final : public ConsoleDevice {
 public:
  // Takes over the terminal on standard input and output. Returns nothing,
  // with a reason in *why, when the terminal cannot be used or is too small.
  static std::unique_ptr<TerminalDevice> Open(std::string* why);
  ~TerminalDevice() override;

  int Present(const Screen& screen) override;
  void Beep() override;
  int ReadKey(std::optional<DosKey>* key) override;
  void Poll() override;
  void DiscardTypeAhead() override;
  int Delay(int milliseconds) override;
  bool Showing() const override { return !tooSmall_; }

  void Restore(const Screen& screen) override;

 private:
  struct Pen {
    int foreground = -1;  // PC colour; -1: not known
    bool blink = false;
  };
  TerminalDevice(bool utf8, const termios& modes);
  void LoadTerminfoKeys();
  // Reads the terminal's size and starts the display afresh for it: cleared,
  // or the notice of a terminal too small.
  void ResetForSize();
  void Draw(const Screen& screen);
  void DrawCell(int column, int row, const Cell& cell);
  void SetPen(const Cell& cell);
  void MoveTo(int column, int row);
  int Send();
  // Bytes from the terminal into key presses, the break mark picked out.
  void DecodeBytes(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>& decoded);
  void Queue(const std::vector<DosKey>& decoded);

  bool utf8_;
  termios savedModes_;
  int colours_ = 0;           // colours the terminal has; 16 or more: the bright half as such
  bool autoMarginGlitch_;     // writing the last cell of the screen scrolls it
  int rows_ = 0;
  int columns_ = 0;
  bool tooSmall_ = false;
  bool restored_ = false;
  bool presentedValid_ = false;
  Screen presented_{};
  Pen pen_;
  int cursorColumn_ = 0;      // where the terminal's cursor is; 0: not known
  int cursorRow_ = 0;
  std::string out_;           // the update being built, sent in one write
  std::string start_;         // modes asked of the terminal at the start
  std::string end_;           // and what gives them back
  int mark_ = 0;              // bytes of a break mark seen so far
  KeyDecoder decoder_;
  std::deque<DosKey> queue_;
};

}  // namespace keldoran
