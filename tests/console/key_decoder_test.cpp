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

TEST(KeyDecoderTest, TerminalSequencesBecomeDosScanCodes) {
  const std::pair<const char*, DosKey> cases[] = {
      // xterm, both cursor modes
      {"\x1b[A", Ext(72)}, {"\x1b[B", Ext(80)}, {"\x1b[D", Ext(75)}, {"\x1b[C", Ext(77)},
      {"\x1bOA", Ext(72)}, {"\x1bOD", Ext(75)}, {"\x1b[5~", Ext(73)}, {"\x1b[6~", Ext(81)},
      {"\x1b[H", Ext(71)}, {"\x1b[F", Ext(79)}, {"\x1bOH", Ext(71)}, {"\x1bOF", Ext(79)},
      {"\x1b[2~", Ext(82)}, {"\x1b[3~", Ext(83)}, {"\x1b[1;5D", Ext(115)}, {"\x1b[1;5C", Ext(116)},
      {"\x1bOP", Ext(59)}, {"\x1b[21~", Ext(68)},
      // screen, tmux, the Linux console
      {"\x1b[1~", Ext(71)}, {"\x1b[4~", Ext(79)}, {"\x1b[[A", Ext(59)}, {"\x1b[[E", Ext(63)},
      // rxvt
      {"\x1bOd", Ext(115)}, {"\x1bOc", Ext(116)}, {"\x1b[7~", Ext(71)}, {"\x1b[8~", Ext(79)},
      // ordinary keys
      {"\t", Chr(9)}, {"\r", Chr(13)}, {"\x7f", Chr(8)}, {"\b", Chr(8)}, {"H", Chr(72)}, {"\x03", Chr(3)},
      {"\x1bOM", Chr(13)},
  };
  for (auto [bytes, key] : cases) {
    SCOPED_TRACE(std::string(bytes + 1));
    KeyDecoder decoder(true);
    std::vector<DosKey> got = Decode(decoder, bytes, false);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], key);
    EXPECT_FALSE(decoder.Waiting());
  }
}

TEST(KeyDecoderTest, ALoneEscIsDeliveredWhenNoMoreBytesCome) {
  KeyDecoder decoder(true);
  std::vector<DosKey> out = Decode(decoder, "\x1b", false);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Timeout(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Chr(27));
  // Esc twice, or Esc and a letter typed at once: each is a key of its own.
  out = Decode(decoder, "\x1b\x1b");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], Chr(27));
  out = Decode(decoder, "\x1bTAV");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], Chr(27));
  EXPECT_EQ(out[1], Chr('T'));
}

TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  KeyDecoder decoder(true);
  // Shift+F1 and Shift+Up would otherwise leave letters that act as editor keys.
  EXPECT_TRUE(Decode(decoder, "\x1b[1;2P").empty());
  EXPECT_TRUE(Decode(decoder, "\x1b[1;2A").empty());
  EXPECT_TRUE(Decode(decoder, "\x1bO2P").empty());
  std::vector<DosKey> out = Decode(decoder, "\x1b[99~X");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Chr('X'));
}

TEST(KeyDecoderTest, TerminfoStringsAreLearned) {
  KeyDecoder decoder(true);
  decoder.AddSequence("\x1b[1;9D", Ext(115));
  std::vector<DosKey> out = Decode(decoder, "\x1b[1;9D");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Ext(115));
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
