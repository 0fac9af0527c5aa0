#include "console/key_decoder.h"

#include <cstring>
#include <iterator>

#include "console/cp437.h"

namespace keldoran {
namespace {

constexpr std::uint8_t kEscByte = 27;
constexpr std::uint8_t kDelByte = 127;
constexpr std::size_t kLongestSequence = 32;
// A terminal's report is longer than any key, but not without bound; nor may
// its end take longer than this many short waits (25 ms each): half a
// second, or a second for the answer to the program's own question.
constexpr std::size_t kLongestReport = 128;
constexpr int kReportWaits = 20;
constexpr int kAwaitedReportWaits = 40;

constexpr DosKey Ext(std::uint8_t scan) { return DosKey{0, scan}; }
constexpr DosKey Chr(std::uint8_t code) { return DosKey{code, 0}; }

// The PC keyboard's codes: alone, with Shift, with Ctrl, with Alt.
struct PcKeyCodes {
  PcKey key;
  DosKey plain, shift, ctrl, alt;
};
constexpr PcKeyCodes kPcKeys[] = {
    {PcKey::kUp, Ext(72), Ext(72), Ext(141), Ext(152)},
    {PcKey::kDown, Ext(80), Ext(80), Ext(145), Ext(160)},
    {PcKey::kLeft, Ext(75), Ext(75), Ext(115), Ext(155)},
    {PcKey::kRight, Ext(77), Ext(77), Ext(116), Ext(157)},
    {PcKey::kHome, Ext(71), Ext(71), Ext(119), Ext(151)},
    {PcKey::kEnd, Ext(79), Ext(79), Ext(117), Ext(159)},
    {PcKey::kPgUp, Ext(73), Ext(73), Ext(132), Ext(153)},
    {PcKey::kPgDn, Ext(81), Ext(81), Ext(118), Ext(161)},
    {PcKey::kInsert, Ext(82), Ext(82), Ext(146), Ext(162)},
    {PcKey::kDelete, Ext(83), Ext(83), Ext(147), Ext(163)},
    {PcKey::kF1, Ext(59), Ext(84), Ext(94), Ext(104)},
    {PcKey::kF2, Ext(60), Ext(85), Ext(95), Ext(105)},
    {PcKey::kF3, Ext(61), Ext(86), Ext(96), Ext(106)},
    {PcKey::kF4, Ext(62), Ext(87), Ext(97), Ext(107)},
    {PcKey::kF5, Ext(63), Ext(88), Ext(98), Ext(108)},
    {PcKey::kF6, Ext(64), Ext(89), Ext(99), Ext(109)},
    {PcKey::kF7, Ext(65), Ext(90), Ext(100), Ext(110)},
    {PcKey::kF8, Ext(66), Ext(91), Ext(101), Ext(111)},
    {PcKey::kF9, Ext(67), Ext(92), Ext(102), Ext(112)},
    {PcKey::kF10, Ext(68), Ext(93), Ext(103), Ext(113)},
    {PcKey::kF11, Ext(133), Ext(135), Ext(137), Ext(139)},
    {PcKey::kF12, Ext(134), Ext(136), Ext(138), Ext(140)},
    {PcKey::kTab, Chr(9), Ext(15), Ext(148), Ext(165)},
    {PcKey::kEnter, Chr(13), Chr(13), Chr(10), Ext(28)},
    {PcKey::kEsc, Chr(27), Chr(27), Chr(27), Ext(1)},
    {PcKey::kBackspace, Chr(8), Chr(8), Chr(127), Ext(14)},
};

// Alt with a character key: the scan code of the key, whatever the case or shift.
struct AltCharacter {
  const char* characters;
  std::uint8_t firstScan;  // of the first character; the others follow on
};
constexpr AltCharacter kAltCharacters[] = {
    {"qwertyuiop", 16}, {"QWERTYUIOP", 16}, {"asdfghjkl", 30}, {"ASDFGHJKL", 30},
    {"zxcvbnm", 44},    {"ZXCVBNM", 44},    {"1234567890", 120}, {"!@#$%^&*()", 120},
    {"-=", 130},        {"_+", 130},        {"[]", 26},         {"{}", 26},
    {";'`", 39},        {":\"~", 39},       {"\\", 43},         {"|", 43},
    {",./", 51},        {"<>?", 51},
};

// The key number of "ESC [ n ~" (and rxvt's $ ^ @ forms), with the Shift
// that rxvt and the Linux console fold into the number for F3..F10.
struct NumberedKey {
  int number;
  PcKey key;
  bool shifted;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, PcKey::kHome, false},  {2, PcKey::kInsert, false}, {3, PcKey::kDelete, false}, {4, PcKey::kEnd, false},
    {5, PcKey::kPgUp, false},  {6, PcKey::kPgDn, false},   {7, PcKey::kHome, false},   {8, PcKey::kEnd, false},
    {11, PcKey::kF1, false},   {12, PcKey::kF2, false},    {13, PcKey::kF3, false},    {14, PcKey::kF4, false},
    {15, PcKey::kF5, false},   {17, PcKey::kF6, false},    {18, PcKey::kF7, false},    {19, PcKey::kF8, false},
    {20, PcKey::kF9, false},   {21, PcKey::kF10, false},   {23, PcKey::kF11, false},   {24, PcKey::kF12, false},
    {25, PcKey::kF3, true},    {26, PcKey::kF4, true},     {28, PcKey::kF5, true},     {29, PcKey::kF6, true},
    {31, PcKey::kF7, true},    {32, PcKey::kF8, true},     {33, PcKey::kF9, true},     {34, PcKey::kF10, true},
};

constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < std::size(kPcKeys); ++i) {
    if (static_cast<std::size_t>(kPcKeys[i].key) != i) return false;
  }
  return true;
}
static_assert(InKeyOrder(), "kPcKeys is indexed by PcKey");

const PcKeyCodes& CodesOf(PcKey key) { return kPcKeys[static_cast<std::size_t>(key)]; }

// The Alt form of a key that a learnt sequence names.
DosKey WithAlt(DosKey key) {
  for (const PcKeyCodes& codes : kPcKeys) {
    if (codes.plain == key || codes.shift == key || codes.ctrl == key) return codes.alt;
  }
  return key;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
Modifier FromParameter(int value) {
  if (value < 2) return Modifier::kNone;
  int bits = value - 1;
  if (bits & (2 | 8)) return Modifier::kAlt;
  if (bits & 4) return Modifier::kCtrl;
  return Modifier::kShift;
}

Modifier Stronger(Modifier a, Modifier b) { return a > b ? a : b; }

std::optional<PcKey> LetterKey(char final) {
  switch (final) {
    case 'A': return PcKey::kUp;
    case 'B': return PcKey::kDown;
    case 'C': return PcKey::kRight;
    case 'D': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
    default: return std::nullopt;
  }
}

// The key that the form of a whole escape sequence names: ESC [ or ESC O,
// numeric parameters, and a final byte.
std::optional<DosKey> Interpret(std::string_view sequence) {
  const char introducer = sequence[1];
  const char final = sequence.back();
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (introducer == '[' && !body.empty() && body[0] == '[') {  // the Linux console's F1..F5
    if (body.size() != 1 || final < 'A' || final > 'E') return std::nullopt;
    return CodesOf(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (final - 'A'))).plain;
  }
  int parameters[2] = {0, 0};
  int count = 0;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count > 2 || parameters[count - 1] > 999) return std::nullopt;
      parameters[count - 1] = parameters[count - 1] * 10 + (c - '0');
    } else if (c == ';') {
      if (count == 0) count = 1;
      if (++count > 2) return std::nullopt;
    } else {
      return std::nullopt;  // private or intermediate bytes: no key of ours
    }
  }
  // A letter final: the modifier is the second parameter, or the only one
  // in the older "ESC [ 5 D" and "ESC O 5 D" forms.
  auto letterModifier = [&] { return FromParameter(count == 2 ? parameters[1] : parameters[0]); };

  if (std::optional<PcKey> key = LetterKey(final); key) {
    return PcKeyCode(*key, letterModifier());
  }
  if (final >= 'a' && final <= 'd' && count == 0) {  // rxvt: Shift (ESC [) and Ctrl (ESC O) arrows
    static constexpr PcKey kArrows[] = {PcKey::kUp, PcKey::kDown, PcKey::kRight, PcKey::kLeft};
    return PcKeyCode(kArrows[final - 'a'], introducer == '[' ? Modifier::kShift : Modifier::kCtrl);
  }
  if (introducer == 'O') {
    if (final == 'M') return CodesOf(PcKey::kEnter).plain;  // keypad Enter
    // The keypad's digits and signs in keypad-transmit mode, as a PC types them.
    if (count == 0 && final >= 'p' && final <= 'y') return Chr(static_cast<std::uint8_t>('0' + (final - 'p')));
    if (count == 0 && final >= 'j' && final <= 'o' && final != 'l') return Chr(static_cast<std::uint8_t>("*+,-./"[final - 'j']));
    return std::nullopt;
  }
  if (final == 'Z' && count == 0) return PcKeyCode(PcKey::kTab, Modifier::kShift);
  // Insert as a terminal outside keypad-transmit mode sends it (st).
  if (final == 'h' && count == 1 && parameters[0] == 4) return CodesOf(PcKey::kInsert).plain;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (count == 0) return std::nullopt;
    for (const NumberedKey& numbered : kNumberedKeys) {
      if (numbered.number != parameters[0]) continue;
      Modifier modifier = numbered.shifted ? Modifier::kShift : Modifier::kNone;
      if (final == '~') modifier = Stronger(modifier, FromParameter(parameters[1]));
      if (final == '$') modifier = Stronger(modifier, Modifier::kShift);
      if (final == '^' || final == '@') modifier = Stronger(modifier, Modifier::kCtrl);
      return PcKeyCode(numbered.key, modifier);
    }
  }
  return std::nullopt;
}

}  // namespace

DosKey PcKeyCode(PcKey key, Modifier modifier) {
  const PcKeyCodes& codes = CodesOf(key);
  switch (modifier) {
    case Modifier::kShift: return codes.shift;
    case Modifier::kCtrl: return codes.ctrl;
    case Modifier::kAlt: return codes.alt;
    case Modifier::kNone: break;
  }
  return codes.plain;
}

std::optional<DosKey> AltWithCharacter(std::uint8_t character) {
  if (character == ' ') return Chr(' ');  // the PC gives Alt+Space as a blank
  for (const AltCharacter& row : kAltCharacters) {
    if (const char* at = std::strchr(row.characters, character); at != nullptr && character != 0) {
      return Ext(static_cast<std::uint8_t>(row.firstScan + (at - row.characters)));
    }
  }
  switch (character) {
    case kEscByte: return PcKeyCode(PcKey::kEsc, Modifier::kAlt);
    case kDelByte:
    case 8: return PcKeyCode(PcKey::kBackspace, Modifier::kAlt);
    case 9: return PcKeyCode(PcKey::kTab, Modifier::kAlt);
    case 13: return PcKeyCode(PcKey::kEnter, Modifier::kAlt);
    case 0: return Ext(3);
    case 0x1D: return AltWithCharacter(']');
    case 0x1E: return AltWithCharacter('6');
    case 0x1F: return AltWithCharacter('-');
    default: break;
  }
  if (character >= 1 && character <= 26) return AltWithCharacter(static_cast<std::uint8_t>('a' + character - 1));
  return std::nullopt;
}

void KeyDecoder::AddSequence(std::string_view sequence, DosKey key) {
  if (sequence.size() < 3 || sequence.size() > kLongestSequence || sequence[0] != '\x1b' ||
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

bool KeyDecoder::NextReport(std::string* report) {
  if (reports_.empty()) return false;
  *report = std::move(reports_.front());
  reports_.erase(reports_.begin());
  return true;
}

void KeyDecoder::FeedReport(std::uint8_t byte, std::vector<DosKey>& out) {
  if (state_ == State::kReportEscape) {
    if (byte == '\\') {
      if (!overlong_) reports_.push_back(sequence_.substr(2));
      Reset();
      return;
    }
    // Another escape sequence cut the report short.
    Reset();
    Feed(kEscByte, out);
    Feed(byte, out);
    return;
  }
  if (sequence_.size() == 2 && !(byte >= '0' && byte <= '9')) {
    // No report after all: Alt+], then a key of its own.
    Reset();
    Emit(AltWithCharacter(']'), out);
    Feed(byte, out);
    return;
  }
  if (byte == 0x07) {
    if (!overlong_) reports_.push_back(sequence_.substr(2));
    Reset();
  } else if (byte == kEscByte) {
    state_ = State::kReportEscape;
  } else if (byte >= 0x20 && byte < 0x7F) {
    KeepReportByte(byte);
  } else {
    // A control byte: what came was no report; the byte is a key.
    Reset();
    FeedGround(byte, out);
  }
}

void KeyDecoder::KeepReportByte(std::uint8_t byte) {
  // A report longer than any terminal sends is still read to its end, then dropped.
  if (sequence_.size() < kLongestReport) {
    sequence_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
}

void KeyDecoder::FeedCsiReport(std::uint8_t byte, std::vector<DosKey>& out) {
  if (byte >= 0x40 && byte <= 0x7E) {
    sequence_.push_back(static_cast<char>(byte));
    if (!overlong_) {
      std::string report(1, '[');
      report.append(sequence_, 2);
      reports_.push_back(std::move(report));
    }
    Reset();
  } else if (byte >= 0x20 && byte <= 0x3F) {
    KeepReportByte(byte);
  } else {
    // A control byte: the report was cut short; the byte is a key.
    Reset();
    FeedGround(byte, out);
  }
}

bool KeyDecoder::SwallowTail(std::uint8_t byte) {
  const bool hex = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
  if (tail_ == Tail::kColour && (hex || byte == '/')) return true;
  if (tail_ == Tail::kMode && ((byte >= '0' && byte <= '9') || byte == ';' || byte == '$')) return true;
  const bool end = (tail_ == Tail::kColour && byte == 0x07) || (tail_ == Tail::kMode && byte == 'y');
  tail_ = Tail::kNone;
  return end;
}

void KeyDecoder::Reset() {
  reportWaits_ = 0;
  state_ = State::kGround;
  alt_ = false;
  sequence_.clear();
  overlong_ = false;
  utf8Length_ = 0;
  utf8Expected_ = 0;
}

void KeyDecoder::Emit(std::optional<DosKey> key, std::vector<DosKey>& out) const {
  if (key) out.push_back(*key);
}

void KeyDecoder::Complete(std::vector<DosKey>& out) {
  std::optional<DosKey> key;
  if (!overlong_) {
    for (const auto& entry : sequences_) {
      if (entry.first == sequence_) key = entry.second;
    }
    if (!key) key = Interpret(sequence_);
    if (key && alt_) key = WithAlt(*key);
  }
  // A sequence we do not know is a key with no meaning here: it is dropped
  // whole, so that its letters do not act as editor keys.
  Reset();
  Emit(key, out);
}

void KeyDecoder::StartUtf8(std::uint8_t byte, bool keep) {
  state_ = State::kUtf8;
  utf8Expected_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
  utf8Bytes_[0] = byte;
  utf8Length_ = 1;
  utf8Keep_ = keep;
}

void KeyDecoder::FeedUtf8(std::uint8_t byte, std::vector<DosKey>& out) {
  if ((byte & 0xC0) != 0x80) {  // not a continuation: the character was cut short
    Reset();
    FeedGround(byte, out);
    return;
  }
  utf8Bytes_[utf8Length_++] = byte;
  if (utf8Length_ < utf8Expected_) return;
  char32_t point = utf8Bytes_[0] & (0x7F >> utf8Expected_);
  for (std::size_t i = 1; i < utf8Length_; ++i) point = (point << 6) | (utf8Bytes_[i] & 0x3F);
  const bool keep = utf8Keep_;
  Reset();
  if (int code = Cp437FromUnicode(point); keep && code >= 0) out.push_back(Chr(static_cast<std::uint8_t>(code)));
}

void KeyDecoder::FeedGround(std::uint8_t byte, std::vector<DosKey>& out) {
  if (tail_ != Tail::kNone && SwallowTail(byte)) return;
  if (byte == kEscByte) {
    state_ = State::kEscape;
    sequence_.assign(1, '\x1b');
  } else if (byte == kDelByte) {
    out.push_back(CodesOf(PcKey::kBackspace).plain);
  } else if (byte == 0) {
    out.push_back(Ext(3));  // Ctrl+@, as the PC gives it
  } else if (utf8_ && byte >= 0xC2 && byte <= 0xF4) {
    StartUtf8(byte, true);
  } else if (utf8_ && byte >= 0x80) {
    // a stray continuation or an invalid lead byte: no character
  } else {
    out.push_back(Chr(byte));
  }
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<DosKey>& out) {
  switch (state_) {
    case State::kGround:
      FeedGround(byte, out);
      return;
    case State::kUtf8:
      FeedUtf8(byte, out);
      return;
    case State::kReport:
    case State::kReportEscape:
      FeedReport(byte, out);
      return;
    case State::kCsiReport:
      FeedCsiReport(byte, out);
      return;
    case State::kEscape:
      if (byte == ']' && !alt_) {
        state_ = State::kReport;  // the start of a report, or Alt+]
        sequence_.push_back(']');
      } else if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        sequence_.push_back(static_cast<char>(byte));
      } else if (byte == ']' && alt_) {
        // An Esc key, then a report (or Alt+]) that came before its wait ran out.
        out.push_back(CodesOf(PcKey::kEsc).plain);
        alt_ = false;
        sequence_.assign("\x1b]");
        state_ = State::kReport;
      } else if (byte == kEscByte && !alt_) {
        alt_ = true;  // Alt+Esc, or Alt with a key that sends a sequence
      } else if (byte == kEscByte) {
        out.push_back(PcKeyCode(PcKey::kEsc, Modifier::kAlt));
        alt_ = false;
      } else if (alt_) {
        // Alt+Esc, then a key of its own.
        Reset();
        out.push_back(PcKeyCode(PcKey::kEsc, Modifier::kAlt));
        FeedGround(byte, out);
      } else if (utf8_ && byte >= 0xC2 && byte <= 0xF4) {
        StartUtf8(byte, false);  // Alt with a key the PC keyboard does not have
      } else {
        // Esc followed by a byte that starts no sequence: Alt with that key.
        Reset();
        Emit(AltWithCharacter(byte), out);
      }
      return;
    case State::kLinuxFunction:
      sequence_.push_back(static_cast<char>(byte));
      Complete(out);
      return;
    case State::kCsi:
    case State::kSs3:
      break;
  }
  if (state_ == State::kCsi && sequence_.size() == 2 && byte == '?' && !alt_) {
    state_ = State::kCsiReport;  // no key's sequence starts so
    sequence_.push_back('?');
    return;
  }
  if (state_ == State::kCsi && sequence_.size() == 2 && byte == '[') {
    state_ = State::kLinuxFunction;
    sequence_.push_back('[');
    return;
  }
  const bool isFinal = byte >= 0x40 && byte <= 0x7E;
  // rxvt ends its Shift forms with '$', which is otherwise an intermediate byte.
  const bool rxvtShift = byte == '$' && state_ == State::kCsi && sequence_.size() > 2;
  if (isFinal || rxvtShift || (byte >= 0x20 && byte <= 0x3F)) {
    if (sequence_.size() < kLongestSequence) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      overlong_ = true;
    }
    if (isFinal || rxvtShift) Complete(out);
    return;
  }
  // A control byte or a character inside a sequence: the sequence was cut short.
  Reset();
  FeedGround(byte, out);
}

void KeyDecoder::Timeout(std::vector<DosKey>& out) {
  std::optional<DosKey> key;
  if (state_ == State::kReport && sequence_.size() == 2) {
    key = AltWithCharacter(']');
  } else if (state_ == State::kReport || state_ == State::kReportEscape || state_ == State::kCsiReport) {
    if (++reportWaits_ < (awaited_ ? kAwaitedReportWaits : kReportWaits)) return;  // the rest may come in a later read
    // Dropped: what may still come of it is not typed.
    if (state_ == State::kCsiReport) {
      tail_ = Tail::kMode;
    } else if (sequence_.find(";rgb:") != std::string::npos) {
      tail_ = Tail::kColour;
    }
  } else if (state_ == State::kEscape) {
    key = alt_ ? PcKeyCode(PcKey::kEsc, Modifier::kAlt) : CodesOf(PcKey::kEsc).plain;
  } else if ((state_ == State::kCsi || state_ == State::kSs3) && sequence_.size() == 2) {
    key = AltWithCharacter(static_cast<std::uint8_t>(sequence_[1]));  // Alt+[ or Alt+O
  }
  Reset();
  Emit(key, out);
}

}  // namespace keldoran
