// The terminal backend: takes over the terminal, asks of it what the program
// needs at the start and gives it back at every way out. What the terminal
// can do is in terminal_kind, the drawing in terminal_output, the keys in
// terminal_input.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/key_queue.h"
#include "console/posix/terminal_input.h"
#include "console/posix/terminal_kind.h"
#include "console/posix/terminal_output.h"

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
  bool Showing() const override { return !output_.TooSmall(); }

  void Restore(const Screen& screen) override;

 private:
  TerminalDevice(const TerminalKind& kind, const termios& modes);
  // The modes asked of the terminal at the start, what sets them again after
  // a stop, and what gives them back.
  void ComposeStart();
  void ComposeCursorColour();
  void ComposeCursorShape(std::string* modes);
  // The one place where the way-out string is made, at the start and again
  // when the terminal reports its cursor colour.
  void ComposeEnd();
  // Acts on a report the terminal sent (its cursor colour).
  void OnReport(const std::string& report);
  // Takes in decoded keys and the reports that came with them.
  void TakeIn(const std::vector<DosKey>& keys);
  // Reads the terminal's size and starts the display afresh for it.
  void ResetForSize();
  // Sets the terminal's modes again after a stop and starts the display afresh.
  void Resume();

  TerminalKind kind_;
  termios savedModes_;
  TerminalOutput output_;
  TerminalInput input_;
  KeyQueue keys_;
  bool restored_ = false;
  std::string start_;         // modes asked of the terminal at the start
  std::string end_;           // and what gives them back, every way out
  std::string resume_;        // what sets the modes again after a stop
  std::string cursorColourSet_;   // the program's cursor colour, once it is set
  std::string cursorColourBack_;  // gives the cursor colour back
  std::string metaBack_;          // gives the Alt modes back
  const char* cursorStyleBack_ = nullptr;
  bool awaitingCursorColour_ = false;  // asked, not yet answered
  std::string cursorColourOnAnswer_;  // what sets the colour once the answer came
};

}  // namespace keldoran
