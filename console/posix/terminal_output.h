// The terminal's output: the screen model rendered with the terminal's own
// control strings, only what changed since the last update, and sent in one
// write per update.
#pragma once

#include <string>
#include <string_view>

#include "console/posix/terminal_input.h"
#include "console/posix/terminal_kind.h"
#include "console/screen.h"

namespace keldoran {

class TerminalOutput {
 public:
  explicit TerminalOutput(const TerminalKind& kind) : kind_(kind) {}

  // Bytes for the next write, before or after what is rendered.
  void Add(std::string_view bytes) { out_ += bytes; }
  // Starts the display afresh for a terminal of this size: cleared at the
  // next drawing, or the notice of a terminal too small.
  void StartAfresh(TerminalSize size);
  bool TooSmall() const { return tooSmall_; }
  // The screen last drawn.
  const Screen& Shown() const { return presented_; }
  // Renders what differs between the model and what the terminal shows.
  void Draw(const Screen& screen);
  // Below the notice of a terminal too small, where what follows can be read.
  void MoveBelowNotice();
  // To a fresh line below the screen's last row.
  void MoveBelowScreen();
  // Writes what was built, waiting for a terminal that falls behind (also
  // through a non-blocking descriptor). Returns 0 or the errno of a failed write.
  int Send();

 private:
  struct Pen {
    int foreground = -1;  // PC colour; -1: not known
    bool blink = false;
    bool marked = false;  // in the mark of light red, on a terminal without colours
  };
  // What a clear leaves: cells blank in this PC background, or:
  static constexpr int kClearShowsDefault = -1;  // the terminal's own background
  static constexpr int kClearShowsAny = -2;      // no colours: every blank alike
  void Clear(const Screen* screen);
  bool BlankAfterClear(const Cell& cell) const;
  void AppendColour(bool background, int pc);
  void DrawCell(int column, int row, const Cell& cell);
  void SetPen(const Cell& cell);
  void MoveTo(int column, int row);
  // What the terminal shows is no longer known.
  void Forget();

  const TerminalKind& kind_;
  int rows_ = 0;
  int columns_ = 0;
  bool tooSmall_ = false;
  bool presentedValid_ = false;
  Screen presented_{};
  Pen pen_;
  int cursorColumn_ = 0;  // where the terminal's cursor is; 0: not known
  int cursorRow_ = 0;
  int noticeRows_ = 0;    // rows the notice of a terminal too small takes
  std::string out_;       // the update being built
  bool clearPending_ = false;
  int clearBackground_ = kClearShowsDefault;
};

}  // namespace keldoran
