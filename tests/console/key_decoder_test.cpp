#include "console/key_decoder.h"

#include <gtest/gtest.h>

namespace keldoran {
namespace {

std::vector<DosKey> Decode(KeyDecoder& decoder, std::string_view bytes, bool thenTimeout = true) {
  std::vector<DosKey> out;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), out);
  if (thenTimeout && decoder.Waiting()) decoder.Timeout(out);
  return out;
}

DosKey Ext(std::uint8_t scan) { return DosKey{0, scan}; }
DosKey Chr(std::uint8_t code) { return DosKey{code, 0}; }

// What xterm, rxvt, screen/tmux and the Linux console send, and what a PC
// reports for the same key.
TEST(KeyDecoderTest, TerminalSequencesBecomeWhatAPcReports) {
  const std::pair<const char*, DosKey> cases[] = {
      // xterm, both cursor modes; screen and tmux send the same
      {"\x1b[A", Ext(72)}, {"\x1b[B", Ext(80)}, {"\x1b[D", Ext(75)}, {"\x1b[C", Ext(77)},
      {"\x1bOA", Ext(72)}, {"\x1bOD", Ext(75)}, {"\x1b[5~", Ext(73)}, {"\x1b[6~", Ext(81)},
      {"\x1b[H", Ext(71)}, {"\x1b[F", Ext(79)}, {"\x1bOH", Ext(71)}, {"\x1bOF", Ext(79)},
      {"\x1b[2~", Ext(82)}, {"\x1b[3~", Ext(83)}, {"\x1b[1;5D", Ext(115)}, {"\x1b[1;5C", Ext(116)},
      {"\x1b[4h", Ext(82)},                                           // Insert outside keypad mode (st)
      {"\x1bOP", Ext(59)}, {"\x1b[21~", Ext(68)}, {"\x1b[23~", Ext(133)}, {"\x1b[24~", Ext(134)},
      {"\x1b[Z", Ext(15)},                                            // Shift+Tab
      {"\x1b[1;2A", Ext(72)}, {"\x1b[1;2D", Ext(75)}, {"\x1b[1;2H", Ext(71)}, {"\x1b[1;2F", Ext(79)},
      {"\x1b[5;2~", Ext(73)}, {"\x1b[6;2~", Ext(81)}, {"\x1b[2;2~", Ext(82)}, {"\x1b[3;2~", Ext(83)},
      {"\x1b[1;2P", Ext(84)}, {"\x1b[21;2~", Ext(93)},                 // Shift+F1, Shift+F10
      {"\x1b[1;5P", Ext(94)}, {"\x1b[21;5~", Ext(103)},                // Ctrl+F1, Ctrl+F10
      {"\x1b[1;3P", Ext(104)}, {"\x1b[21;3~", Ext(113)},               // Alt+F1, Alt+F10
      {"\x1b[23;2~", Ext(135)}, {"\x1b[24;5~", Ext(138)}, {"\x1b[24;3~", Ext(140)},
      {"\x1b[1;5F", Ext(117)}, {"\x1b[6;5~", Ext(118)}, {"\x1b[1;5H", Ext(119)}, {"\x1b[5;5~", Ext(132)},
      {"\x1b[1;5A", Ext(141)}, {"\x1b[1;5B", Ext(145)}, {"\x1b[2;5~", Ext(146)}, {"\x1b[3;5~", Ext(147)},
      {"\x1b[1;3A", Ext(152)}, {"\x1b[1;3B", Ext(160)}, {"\x1b[1;3D", Ext(155)}, {"\x1b[1;3C", Ext(157)},
      {"\x1b[1;3H", Ext(151)}, {"\x1b[1;3F", Ext(159)}, {"\x1b[5;3~", Ext(153)}, {"\x1b[6;3~", Ext(161)},
      {"\x1b[2;3~", Ext(162)}, {"\x1b[3;3~", Ext(163)}, {"\x1b[1;7C", Ext(157)}, {"\x1b[1;6D", Ext(115)},
      {"\x1bO2P", Ext(84)}, {"\x1b[5D", Ext(115)}, {"\x1bO5C", Ext(116)},
      // the Linux console
      {"\x1b[1~", Ext(71)}, {"\x1b[4~", Ext(79)}, {"\x1b[[A", Ext(59)}, {"\x1b[[E", Ext(63)},
      {"\x1b[25~", Ext(86)}, {"\x1b[34~", Ext(93)},                   // Shift+F3, Shift+F10
      // rxvt
      {"\x1bOd", Ext(115)}, {"\x1bOc", Ext(116)}, {"\x1bOa", Ext(141)}, {"\x1bOb", Ext(145)},
      {"\x1b[7~", Ext(71)}, {"\x1b[8~", Ext(79)}, {"\x1b[a", Ext(72)}, {"\x1b[d", Ext(75)},
      {"\x1b[5$", Ext(73)}, {"\x1b[2$", Ext(82)}, {"\x1b[7$", Ext(71)}, {"\x1b[8^", Ext(117)},
      {"\x1b[5^", Ext(132)}, {"\x1b[11^", Ext(94)}, {"\x1b[23$", Ext(135)}, {"\x1b[33~", Ext(92)},
      {"\x1b\x1b[A", Ext(152)}, {"\x1b\x1bOd", Ext(155)}, {"\x1b\x1b[5~", Ext(153)},  // Alt: Esc first
      // Alt with a character key, Esc first (either case, shifted or not)
      {"\x1bq", Ext(16)}, {"\x1bP", Ext(25)}, {"\x1b" "a", Ext(30)}, {"\x1bL", Ext(38)}, {"\x1bz", Ext(44)},
      {"\x1bM", Ext(50)}, {"\x1bR", Ext(19)}, {"\x1bH", Ext(35)}, {"\x1bs", Ext(31)}, {"\x1bt", Ext(20)},
      {"\x1b" "1", Ext(120)}, {"\x1b" "0", Ext(129)}, {"\x1b!", Ext(120)}, {"\x1b-", Ext(130)},
      {"\x1b=", Ext(131)}, {"\x1b+", Ext(131)}, {"\x1b;", Ext(39)}, {"\x1b'", Ext(40)}, {"\x1b`", Ext(41)},
      {"\x1b\\", Ext(43)}, {"\x1b,", Ext(51)}, {"\x1b.", Ext(52)}, {"\x1b/", Ext(53)},
      {"\x1b\x7f", Ext(14)}, {"\x1b\b", Ext(14)}, {"\x1b\r", Ext(28)}, {"\x1b\t", Ext(165)},
      {"\x1b\x12", Ext(19)},                                           // Ctrl+Alt+R: Alt+R
      {"\x1b ", Chr(' ')},                                             // Alt+Space types a blank, as on a PC
      // ordinary keys
      {"\t", Chr(9)}, {"\r", Chr(13)}, {"\x7f", Chr(8)}, {"\b", Chr(8)}, {"H", Chr(72)}, {"\x03", Chr(3)},
      {"\x1bOM", Chr(13)}, {"\x1bOp", Chr('0')}, {"\x1bOy", Chr('9')}, {"\x1bOk", Chr('+')}, {"\x1bOm", Chr('-')},
      {"\x1bOj", Chr('*')}, {"\x1bOo", Chr('/')}, {"\x1bOn", Chr('.')},  // the keypad in keypad-transmit mode
      {"", Ext(3)},  // NUL (Ctrl+@, Ctrl+Space), as the PC gives it: the one empty text of the table
  };
  for (auto [bytes, key] : cases) {
    std::string_view sequence = bytes[0] == 0 ? std::string_view("\0", 1) : std::string_view(bytes);
    SCOPED_TRACE(std::string(sequence.substr(bytes[0] == '\x1b' ? 1 : 0)));
    KeyDecoder decoder(true);
    std::vector<DosKey> got = Decode(decoder, sequence, false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], key);
    EXPECT_FALSE(decoder.Waiting());
  }
}

TEST(KeyDecoderTest, WhatAnEscThatStartsNoSequenceMeans) {
  struct Case {
    const char* bytes;
    std::vector<DosKey> keys;  // after the wait for more ran out
  };
  const Case cases[] = {
      {"\x1b", {Chr(27)}},                   // a lone Esc
      {"\x1b\x1b", {Ext(1)}},                // Alt+Esc
      {"\x1b\x1b\x1b", {Ext(1), Chr(27)}},
      {"\x1bTAV", {Ext(20), Chr('A'), Chr('V')}},
      {"\x1b[", {Ext(26)}},                  // Alt+[, once nothing follows
      {"\x1bO", {Ext(24)}},                  // Alt+O likewise
      {"\x1b]", {Ext(27)}},                  // Alt+], which may start a report
      {"\x1b\xc3\xa9X", {Chr('X')}},         // Alt with a key the PC does not have: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes + 1));
    KeyDecoder decoder(true);
    std::vector<DosKey> out = Decode(decoder, c.bytes, false);
    EXPECT_TRUE(decoder.Waiting() || out == c.keys);
    if (decoder.Waiting()) decoder.Timeout(out);
    EXPECT_EQ(out, c.keys);
  }
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  KeyDecoder decoder(true);
  for (const char* unknown : {"\x1b[99~X", "\x1b[?1;2cX", "\x1b[1;2;3;4AX", "\x1bO9zX", "\x1b[200~X"}) {
    std::vector<DosKey> out = Decode(decoder, unknown);
    ASSERT_EQ(out.size(), 1u) << unknown + 1;
    EXPECT_EQ(out[0], Chr('X'));
  }
  // However long, a sequence ends at its final byte, and nothing of it leaks out as keys.
  std::string longOne = "\x1b[" + std::string(100, '1') + "~X";
  std::vector<DosKey> out = Decode(decoder, longOne);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Chr('X'));
}

// A terminal's reports (its cursor colour) are taken out of the input, never
// keys; what only looks like the start of one is keys after all.
TEST(KeyDecoderTest, ReportsAreTakenOutOfTheKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // a wait runs out after each
    std::vector<DosKey> keys;
    std::vector<std::string> reports;
  };
  const std::string overlong = "\x1b]12;" + std::string(300, 'a') + "\x07X";
  const Case cases[] = {
      {"ended by BEL", {"\x1b]12;rgb:1111/2222/3333\x07X"}, {Chr('X')}, {"12;rgb:1111/2222/3333"}},
      {"ended by ST", {"\x1b]12;rgb:ff/ff/ff\x1b\\X"}, {Chr('X')}, {"12;rgb:ff/ff/ff"}},
      {"in pieces", {"A\x1b]12;rg", "b:1/2/3", "\x07" "B"}, {Chr('A'), Chr('B')}, {"12;rgb:1/2/3"}},
      {"two", {"\x1b]12;a\x07\x1b]11;b\x07"}, {}, {"12;a", "11;b"}},
      {"Alt+] then a key", {"\x1b]X"}, {Ext(27), Chr('X')}, {}},
      {"Alt+] then Alt+X", {"\x1b]\x1bx"}, {Ext(27), Ext(45)}, {}},
      {"cut by a control byte", {"\x1b]12;ab\rX"}, {Chr(13), Chr('X')}, {}},
      {"cut by a key", {"\x1b]12;ab\x1b[A"}, {Ext(72)}, {}},
      {"right after an Esc key", {"\x1b\x1b]12;rgb:1/2/3\x07X"}, {Chr(27), Chr('X')}, {"12;rgb:1/2/3"}},
      {"too long", {overlong}, {Chr('X')}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(true);
    std::vector<DosKey> keys;
    for (const std::string& read : c.reads) {
      std::vector<DosKey> out = Decode(decoder, read);
      keys.insert(keys.end(), out.begin(), out.end());
    }
    EXPECT_EQ(keys, c.keys);
    std::vector<std::string> reports;
    for (std::string report; decoder.NextReport(&report);) reports.push_back(report);
    EXPECT_EQ(reports, c.reports);
  }
  // A report that never ends is given up after a while, and keys flow again.
  KeyDecoder decoder(true);
  std::vector<DosKey> out = Decode(decoder, "\x1b]12;abc");
  for (int wait = 0; wait < 100 && decoder.Waiting(); ++wait) decoder.Timeout(out);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Decode(decoder, "Y"), std::vector<DosKey>{Chr('Y')});
}

TEST(KeyDecoderTest, TerminfoStringsAreLearned) {
  KeyDecoder decoder(true);
  decoder.AddSequence("\x1b[1;9D", Ext(115));
  decoder.AddSequence("\x1bOw", Ext(79));
  EXPECT_EQ(Decode(decoder, "\x1b[1;9D"), std::vector<DosKey>{Ext(115)});
  EXPECT_EQ(Decode(decoder, "\x1bOw"), std::vector<DosKey>{Ext(79)});
  EXPECT_EQ(Decode(decoder, "\x1b\x1bOw"), std::vector<DosKey>{Ext(159)});  // with Alt
}

TEST(KeyDecoderTest, TypedUnicodeBecomesItsPcCode) {
  KeyDecoder utf8(true);
  std::vector<DosKey> out = Decode(utf8, "\xc3\xa9" "A\xe2\x82\xac");  // é, A, € (no PC code)
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Chr(0x82));
  EXPECT_EQ(out[1], Chr('A'));

  KeyDecoder bytes(false);
  out = Decode(bytes, "\x82");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Chr(0x82));
}

}  // namespace
}  // namespace keldoran
