#include "console/printable.h"

#include <gtest/gtest.h>

namespace keldoran {
namespace {

// Nothing from outside reaches the terminal as a control: C0 (the line feed
// and carriage return too, which would make a name look like lines of the
// program's own), DEL, ESC, C1 and bytes that are no character are escaped;
// characters of the locale's encoding are kept.
TEST(PrintableTest, ControlCharactersAreEscaped) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"plain words, 'quoted'", true, "plain words, 'quoted'"},
      {"/x\nkeldoran: saved.\r", true, "/x\\012keldoran: saved.\\015"},
      {"g\x1b]0;pwned\x07x", true, "g\\033]0;pwned\\007x"},
      {"tab\tdel\x7f", true, "tab\\011del\\177"},
      {"Düster Ś", true, "Düster Ś"},              // UTF-8 characters, one of them with a 0x9B byte
      {"\x9b" "2J", true, "\\x9b2J"},              // an 8-bit CSI on its own
      {"\xc2\x9b" "2J", true, "\\xc2\\x9b2J"},     // a C1 control written in UTF-8
      {"\xc0\xaf \xed\xa0\x80 \xff", true, "\\xc0\\xaf \\xed\\xa0\\x80 \\xff"},  // overlong, surrogate, no character
      {"\xe2\x82", true, "\\xe2\\x82"},            // cut short
      {"D\xfcster", false, "D\xfcster"},           // a single-byte encoding's own letter
      {"\x9b" "2J \xc5\x9b", false, "\\x9b2J \xc5\\x9b"},
  };
  for (auto [text, utf8, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(Printable(text, utf8), shown);
  }
}

TEST(PrintableTest, ThePcsCharactersInTheLocalesEncoding) {
  EXPECT_EQ(PcTextForLocale("A\x9b\x7f\x01", true), "A\xc2\xa2\xe2\x8c\x82\xe2\x98\xba");  // ¢ ⌂ ☺
  EXPECT_EQ(PcTextForLocale("A\x9b\x7f\x01", false), "A\\x9b\\177\\001");
}

}  // namespace
}  // namespace keldoran
