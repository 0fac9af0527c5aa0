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
  enum class Palette { kNone, k8, k16, k256, kDirect };
  // What a clear leaves: cells blank in this PC background, or:
  static constexpr int kClearShowsDefault = -1;  // the terminal's own background
  static constexpr int kClearShowsAny = -2;      // no colours: every blank alike
  TerminalDevice(bool utf8, const termios& modes);
  void ComposeStart(const char* type);
  // The one place where the way-out string is made, at the start and again
  // when the terminal reports its cursor colour.
  void ComposeEnd();
  // Sets the terminal's modes again after a stop and starts the display afresh.
  void Resume();
  // Acts on a report the terminal sent (its cursor colour).
  void OnReport(const std::string& report);
  void LoadTerminfoKeys();
  // Reads the terminal's size and starts the display afresh for it: cleared
  // (at the next drawing), or the notice of a terminal too small.
  void ResetForSize();
  void Clear(const Screen* screen);
  bool BlankAfterClear(const Cell& cell) const;
  void AppendColour(bool background, int pc);
  void Draw(const Screen& screen);
  void DrawCell(int column, int row, const Cell& cell);
  void SetPen(const Cell& cell);
  void MoveTo(int column, int row);
  int Send();
  // Bytes from the terminal into key presses, the break mark and the
  // terminal's reports picked out.
  void DecodeBytes(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>& decoded);
  void DecodeKeyBytes(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>& decoded);
  void Queue(const std::vector<DosKey>& decoded);

  bool utf8_;
  termios savedModes_;
  int colours_ = 0;           // colours the terminal has
  Palette palette_ = Palette::kNone;
  bool autoMarginGlitch_;     // writing the last cell of the screen scrolls it
  bool backColourErase_;      // a clear leaves the cells in the background colour set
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
  std::string end_;           // and what gives them back, every way out
  std::string resume_;        // what sets the modes again after a stop
  std::string cursorColourSet_;   // the program's cursor colour, once it is set
  std::string cursorColourBack_;  // gives the cursor colour back
  std::string metaBack_;          // gives the Alt modes back
  const char* cursorStyleBack_ = nullptr;
  const char* setCursorColour_ = nullptr;
  bool awaitingCursorColour_ = false;  // asked, not yet answered
  std::string cursorColourOnAnswer_;  // what sets the colour once the answer came
  bool clearPending_ = false;
  int clearBackground_ = kClearShowsDefault;
  int mark_ = 0;              // bytes of a break mark seen so far
  KeyDecoder decoder_;
  std::deque<DosKey> queue_;
};

}  // namespace keldoran
