// Turns the bytes a terminal sends into DOS key presses. Pure logic, no I/O:
// the terminal backend feeds it bytes and tells it when a wait ran out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace keldoran {

// The byte of Ctrl+\, which plays the part of the interrupt key.
constexpr std::uint8_t kInterruptByte = 28;

class KeyDecoder {
 public:
  // utf8: typed characters arrive as UTF-8 and are turned into PC codes.
  explicit KeyDecoder(bool utf8);

  // Adds or replaces the meaning of an escape sequence (one that starts with
  // ESC [ or ESC O); terminfo's key strings come in through here.
  void AddSequence(std::string_view sequence, DosKey key);

  // One byte from the terminal; completed key presses are appended to out.
  void Feed(std::uint8_t byte, std::vector<DosKey>& out);
  // True while the bytes so far may still be the start of a longer key.
  bool Waiting() const { return pendingLength_ != 0; }
  // No further byte came in time: a lone Esc is the Esc key, anything else is dropped.
  void Timeout(std::vector<DosKey>& out);

 private:
  void Complete(std::vector<DosKey>& out);
  void FeedUtf8(std::uint8_t byte, std::vector<DosKey>& out);
  void Reset() { pendingLength_ = 0; utf8Expected_ = 0; }

  bool utf8_;
  std::vector<std::pair<std::string, DosKey>> sequences_;
  std::array<std::uint8_t, 16> pending_{};
  std::size_t pendingLength_ = 0;
  std::size_t utf8Expected_ = 0;  // total length of the UTF-8 character being collected
};

}  // namespace keldoran
