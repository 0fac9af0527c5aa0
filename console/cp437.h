// The PC character set: how a character byte looks on a Unicode terminal.
#pragma once

#include <cstdint>
#include <string>

namespace keldoran {

char32_t Cp437Glyph(std::uint8_t code);
// What a terminal without Unicode shows instead.
char AsciiStandIn(std::uint8_t code);
// The code of a typed Unicode character, printable ASCII or 128..255; -1 if none.
int Cp437FromUnicode(char32_t codePoint);
// Appends the character in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace keldoran
