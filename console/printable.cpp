#include "console/printable.h"

#include <cstdint>
#include <cstdio>

#include "console/cp437.h"

namespace keldoran {
namespace {

void AppendEscaped(std::string& out, std::uint8_t byte) {
  // Either form is four characters and a terminator, so eight bytes are enough.
  char text[8];
  if (byte < 0x20 || byte == 0x7F) {
    std::snprintf(text, sizeof text, "\\%03o", static_cast<unsigned>(byte));
  } else {
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
  }
  out += text;
}

// The length of the UTF-8 character that starts at text[at], 0 for one that
// is no character or a C1 control.
std::size_t Utf8Character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  // 0xC0 and 0xC1 could begin only overlong forms. Leads from 0xF5 up get length 3 here and are
  // turned away by the next line.
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || lead >= 0xF5 || at + length > text.size()) return 0;
  // Keeps the lead's payload bits: 0xE2 has length 3 and leaves 2, and with 0x82 0xAC the loop
  // builds 0x20AC.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  if (code < 0xA0) return 0;
  return length;
}

}  // namespace

std::string Printable(std::string_view text, bool utf8) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(static_cast<char>(byte));
      ++at;
    } else if (byte >= 0x80 && utf8) {
      const std::size_t length = Utf8Character(text, at);
      if (length == 0) {
        AppendEscaped(out, byte);
        ++at;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
    } else if (byte >= 0xA0) {  // a character of a single-byte encoding
      out.push_back(static_cast<char>(byte));
      ++at;
    } else {
      AppendEscaped(out, byte);
      ++at;
    }
  }
  return out;
}

std::string PcTextForLocale(std::string_view pc, bool utf8) {
  std::string out;
  for (char c : pc) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code >= 0x20 && code < 0x7F) {
      out.push_back(c);
    } else if (utf8) {
      AppendUtf8(out, Cp437Glyph(code));
    } else {
      AppendEscaped(out, code);
    }
  }
  return out;
}

}  // namespace keldoran
