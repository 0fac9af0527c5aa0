#include "console/printable.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include "console/windows/code_page.h"
#include "failure/windows/utf16.h"
#endif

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

#ifdef _WIN32
namespace keldoran {
namespace {

// Windows' names in UTF-8 and back: a surrogate without its pair, which a
// name may hold, survives; bytes that are no UTF-8 become U+FFFD.
TEST(Utf16Test, NamesGoThereAndBackWhole) {
  const std::wstring names[] = {L"savegame.dbs", L"\u0395\u03bb \u041a\u0438 \u6f22\u5b57", L"\U0001f600",
                                std::wstring(L"a\xd800" L"b\xdc00", 4), std::wstring(L"\xdbff", 1)};
  for (const std::wstring& name : names) EXPECT_EQ(Utf16(Utf8(name)), name);
  EXPECT_EQ(Utf8(L"\u03bb\U0001f600"), "\xce\xbb\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf16("a\xff\xc3"), L"a\xfffd\xfffd");
}

// The words in the console's code page: what the page holds as itself,
// never a look-alike, the rest as its code.
TEST(CodePageTest, CharactersThePageLacksAreWrittenAsTheirCodes) {
  const std::tuple<const char*, unsigned, const char*> cases[] = {
      {"Z:\\\u03a3\u03b1 \u03bb \u00e9 \u6f22 \U0001f600", 437, "Z:\\\xe4\xe0 \\u03bb \x82 \\u6f22 \\U0001f600"},
      {"\u03a3\u03b1 \u03bb \u0100", 1253, "\xd3\xe1 \xeb \\u0100"},  // no A with macron as a plain A
      {"\u6f22\u5b57 \u00e9", 932, "\x8a\xbf\x8e\x9a \\u00e9"},
      {"\u03bb \\x9b", 65001, "\u03bb \\x9b"},
  };
  for (auto [text, page, written] : cases) {
    SCOPED_TRACE(page);
    EXPECT_EQ(InCodePage(text, page), written);
  }
}

}  // namespace
}  // namespace keldoran
#endif
