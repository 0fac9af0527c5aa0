#include "console/key_decoder.h"

#include "console/cp437.h"

namespace keldoran {
namespace {

constexpr std::uint8_t kEscByte = 27;
constexpr std::uint8_t kDelByte = 127;

DosKey Extended(std::uint8_t scan) { return DosKey{0, scan}; }

bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// Sequences that terminals send but terminfo entries often lack; both cursor
// modes, the VT220, xterm, rxvt and Linux console forms.
struct Known {
  const char* sequence;
  DosKey key;
};
const Known kCommonSequences[] = {
    {"\x1b[A", Extended(keys::kUp)},        {"\x1b[B", Extended(keys::kDown)},
    {"\x1b[C", Extended(keys::kRight)},     {"\x1b[D", Extended(keys::kLeft)},
    {"\x1bOA", Extended(keys::kUp)},        {"\x1bOB", Extended(keys::kDown)},
    {"\x1bOC", Extended(keys::kRight)},     {"\x1bOD", Extended(keys::kLeft)},
    {"\x1b[H", Extended(keys::kHome)},      {"\x1b[F", Extended(keys::kEnd)},
    {"\x1bOH", Extended(keys::kHome)},      {"\x1bOF", Extended(keys::kEnd)},
    {"\x1b[1~", Extended(keys::kHome)},     {"\x1b[4~", Extended(keys::kEnd)},
    {"\x1b[7~", Extended(keys::kHome)},     {"\x1b[8~", Extended(keys::kEnd)},
    {"\x1b[2~", Extended(keys::kInsert)},   {"\x1b[3~", Extended(keys::kDelete)},
    {"\x1b[5~", Extended(keys::kPgUp)},     {"\x1b[6~", Extended(keys::kPgDn)},
    {"\x1b[1;5D", Extended(keys::kCtrlLeft)}, {"\x1b[1;5C", Extended(keys::kCtrlRight)},
    {"\x1b[5D", Extended(keys::kCtrlLeft)}, {"\x1b[5C", Extended(keys::kCtrlRight)},
    {"\x1bO5D", Extended(keys::kCtrlLeft)}, {"\x1bO5C", Extended(keys::kCtrlRight)},
    {"\x1bOd", Extended(keys::kCtrlLeft)},  {"\x1bOc", Extended(keys::kCtrlRight)},
    {"\x1bOP", Extended(keys::kF1 + 0)},    {"\x1bOQ", Extended(keys::kF1 + 1)},
    {"\x1bOR", Extended(keys::kF1 + 2)},    {"\x1bOS", Extended(keys::kF1 + 3)},
    {"\x1b[11~", Extended(keys::kF1 + 0)},  {"\x1b[12~", Extended(keys::kF1 + 1)},
    {"\x1b[13~", Extended(keys::kF1 + 2)},  {"\x1b[14~", Extended(keys::kF1 + 3)},
    {"\x1b[15~", Extended(keys::kF1 + 4)},  {"\x1b[17~", Extended(keys::kF1 + 5)},
    {"\x1b[18~", Extended(keys::kF1 + 6)},  {"\x1b[19~", Extended(keys::kF1 + 7)},
    {"\x1b[20~", Extended(keys::kF1 + 8)},  {"\x1b[21~", Extended(keys::kF1 + 9)},
    {"\x1b[[A", Extended(keys::kF1 + 0)},   {"\x1b[[B", Extended(keys::kF1 + 1)},
    {"\x1b[[C", Extended(keys::kF1 + 2)},   {"\x1b[[D", Extended(keys::kF1 + 3)},
    {"\x1b[[E", Extended(keys::kF1 + 4)},
    {"\x1bOM", DosKey{keys::kEnter, 0}},  // keypad Enter in application mode
};

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {
  for (const Known& known : kCommonSequences) AddSequence(known.sequence, known.key);
}

void KeyDecoder::AddSequence(std::string_view sequence, DosKey key) {
  if (sequence.size() < 3 || sequence.size() > pending_.size() || sequence[0] != '\x1b' ||
      (sequence[1] != '[' && sequence[1] != 'O')) {
    return;
  }
  for (auto& entry : sequences_) {
    if (entry.first == sequence) {
      entry.second = key;
      return;
    }
  }
  sequences_.emplace_back(std::string(sequence), key);
}

void KeyDecoder::Complete(std::vector<DosKey>& out) {
  std::string_view got(reinterpret_cast<const char*>(pending_.data()), pendingLength_);
  for (const auto& entry : sequences_) {
    if (entry.first == got) {
      out.push_back(entry.second);
      break;
    }
  }
  // A sequence we do not know is a key with no meaning here: it is dropped
  // whole, so that its letters do not act as editor keys.
  Reset();
}

void KeyDecoder::FeedUtf8(std::uint8_t byte, std::vector<DosKey>& out) {
  if ((byte & 0xC0) != 0x80) {  // not a continuation: the character was cut short
    Reset();
    Feed(byte, out);
    return;
  }
  pending_[pendingLength_++] = byte;
  if (pendingLength_ < utf8Expected_) return;
  char32_t point = pending_[0] & (0x7F >> utf8Expected_);
  for (std::size_t i = 1; i < pendingLength_; ++i) point = (point << 6) | (pending_[i] & 0x3F);
  Reset();
  if (int code = Cp437FromUnicode(point); code >= 0) out.push_back(DosKey{static_cast<std::uint8_t>(code), 0});
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<DosKey>& out) {
  if (utf8Expected_ != 0) {
    FeedUtf8(byte, out);
    return;
  }
  if (pendingLength_ == 0) {
    if (byte == kEscByte) {
      pending_[pendingLength_++] = byte;
    } else if (byte == kDelByte) {
      out.push_back(DosKey{keys::kBackspace, 0});
    } else if (utf8_ && byte >= 0xC2 && byte <= 0xF4) {
      utf8Expected_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      pending_[pendingLength_++] = byte;
    } else if (utf8_ && byte >= 0x80) {
      // a stray continuation or an invalid lead byte: no character
    } else {
      out.push_back(DosKey{byte, 0});
    }
    return;
  }

  const std::uint8_t introducer = pendingLength_ >= 2 ? pending_[1] : 0;
  if (pendingLength_ == 1) {
    if (byte == '[' || byte == 'O') {
      pending_[pendingLength_++] = byte;
    } else {
      // No sequence follows: the Esc key, then this byte on its own (as
      // curses reads Alt with a key, and as a fast typist's Esc and letter).
      out.push_back(DosKey{keys::kEsc, 0});
      Reset();
      Feed(byte, out);
    }
    return;
  }
  if (introducer == '[' && pendingLength_ == 2 && byte == '[') {
    pending_[pendingLength_++] = byte;  // Linux console function keys: ESC [ [ letter
    return;
  }
  if (introducer == '[' && pendingLength_ == 3 && pending_[2] == '[') {
    pending_[pendingLength_++] = byte;
    Complete(out);
    return;
  }
  if (IsFinal(byte)) {
    pending_[pendingLength_++] = byte;
    Complete(out);
  } else if (IsParameterOrIntermediate(byte) && pendingLength_ < pending_.size() - 1) {
    pending_[pendingLength_++] = byte;
  } else {
    Reset();
    Feed(byte, out);
  }
}

void KeyDecoder::Timeout(std::vector<DosKey>& out) {
  if (utf8Expected_ == 0 && pendingLength_ == 1) out.push_back(DosKey{keys::kEsc, 0});
  Reset();
}

}  // namespace keldoran
