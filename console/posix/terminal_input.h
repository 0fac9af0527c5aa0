// The terminal's input: bytes read from it, the marks of a break undone,
// turned into key presses, its reports picked out; and its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"

namespace keldoran {

// In cells; named apart from terminfo's macros "lines" and "columns".
struct TerminalSize {
  int height = kScreenRows;
  int width = kScreenColumns;
};
// The size the terminal reports; 80 x 25 where it reports none.
TerminalSize ReadTerminalSize();

class TerminalInput {
 public:
  explicit TerminalInput(bool utf8) : decoder_(utf8) {}

  // The key strings of the terminal's entry (those of keypad-transmit mode).
  void LoadTerminfoKeys();
  // Waits for the terminal's bytes (briefly, inside an escape sequence) and
  // decodes what came into *keys. Returns nothing while the wait is to go
  // on; 0 when a signal woke it (or the terminal went away, which asks the
  // program to end as a hang-up does); else the errno of a failed read.
  std::optional<int> WaitAndDecode(std::vector<DosKey>* keys);
  // Decodes what has come already, without waiting.
  void Poll(std::vector<DosKey>* keys);
  // A report the terminal sent, once each.
  bool NextReport(std::string* report) { return decoder_.NextReport(report); }
  // Forgets what was typed ahead, in the terminal and half decoded.
  void Discard();

 private:
  void Decode(const std::uint8_t* bytes, std::size_t count, std::vector<DosKey>* keys);

  KeyDecoder decoder_;
  int mark_ = 0;  // bytes of a break mark seen so far
};

}  // namespace keldoran
