// The keys of the PC keyboard and the codes a PC gives for them, and the
// decoder that turns the bytes a terminal sends into those key presses. Pure
// logic, no I/O: the terminal backend feeds it bytes and tells it when a wait
// ran out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace keldoran {

// The byte of Ctrl+\, which plays the part of the interrupt key.
constexpr std::uint8_t kInterruptByte = 28;

// The keys whose codes depend on Shift, Ctrl and Alt, beyond typed characters.
enum class PcKey : std::uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kTab, kEnter, kEsc, kBackspace,
};

enum class Modifier : std::uint8_t { kNone, kShift, kCtrl, kAlt };

// What a PC delivers for the key with the modifier (Alt over Ctrl over Shift).
DosKey PcKeyCode(PcKey key, Modifier modifier);
// What a PC delivers for Alt with the key that types this character (either
// case, shifted or not); nothing where the keyboard has no such key.
std::optional<DosKey> AltWithCharacter(std::uint8_t character);

class KeyDecoder {
 public:
  // utf8: typed characters arrive as UTF-8 and are turned into PC codes.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Gives an escape sequence (one that starts with ESC [ or ESC O) a meaning
  // of its own, over what its form says; terminfo's key strings come in here.
  void AddSequence(std::string_view sequence, DosKey key);

  // One byte from the terminal; completed key presses are appended to out.
  void Feed(std::uint8_t byte, std::vector<DosKey>& out);
  // True while the bytes so far may still be the start of a longer key.
  bool Waiting() const { return state_ != State::kGround; }
  // No further byte came in time: a lone Esc is the Esc key, Esc with [ or O
  // is Alt with that key, anything else is dropped.
  void Timeout(std::vector<DosKey>& out);
  // Forgets a key that was half received.
  void Reset();
  // A report the terminal sent, once; never keys: an operating system
  // command (ESC ] ... BEL or ESC ] ... ESC \, such as its cursor colour) as
  // its text between the "ESC ]" and the end; a private control sequence
  // (ESC [ ? ..., such as a mode's state) as "[" and what follows the ESC [.
  bool NextReport(std::string* report);
  // While the answer to a question the program asked is due, the rest of a
  // report may take longer (about a second, for a slow link) before it is
  // dropped.
  void AwaitReport(bool awaited) { awaited_ = awaited; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8, kReport, kReportEscape, kCsiReport };
  // What may still come of a report dropped half way: those bytes are never keys.
  enum class Tail { kNone, kColour, kMode };
  void FeedGround(std::uint8_t byte, std::vector<DosKey>& out);
  void FeedUtf8(std::uint8_t byte, std::vector<DosKey>& out);
  void FeedReport(std::uint8_t byte, std::vector<DosKey>& out);
  void FeedCsiReport(std::uint8_t byte, std::vector<DosKey>& out);
  void KeepReportByte(std::uint8_t byte);
  bool SwallowTail(std::uint8_t byte);
  void StartUtf8(std::uint8_t byte, bool keep);
  void Complete(std::vector<DosKey>& out);
  void Emit(std::optional<DosKey> key, std::vector<DosKey>& out) const;

  bool utf8_;
  std::vector<std::pair<std::string, DosKey>> sequences_;
  State state_ = State::kGround;
  bool alt_ = false;       // an Esc came before the key (Alt as terminals send it)
  std::string sequence_;   // the escape sequence so far, from its Esc
  bool overlong_ = false;  // longer than any key: dropped once it ends
  int reportWaits_ = 0;    // waits that ran out inside a report
  bool awaited_ = false;
  Tail tail_ = Tail::kNone;
  std::vector<std::string> reports_;
  std::array<std::uint8_t, 4> utf8Bytes_{};
  std::size_t utf8Length_ = 0;
  std::size_t utf8Expected_ = 0;
  bool utf8Keep_ = true;  // false: the character came with Alt and has no code
};

}  // namespace keldoran
