#include "failure/windows/utf16.h"

#include <cstdint>

namespace keldoran {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool High(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool Low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code that starts at text[*at], moving *at past it; kReplacement for a
// byte that starts no sequence or a sequence cut short, overlong or past
// Unicode. A lone surrogate's three bytes give the surrogate back.
char32_t NextCode(std::string_view text, std::size_t* at) {
  const auto lead = static_cast<std::uint8_t>(text[*at]);
  ++*at;
  if (lead < 0x80) return lead;
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0) return kReplacement;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (*at >= text.size() || (static_cast<std::uint8_t>(text[*at]) & 0xC0) != 0x80) return kReplacement;
    code = code << 6 | (static_cast<std::uint8_t>(text[*at]) & 0x3F);
    ++*at;
  }
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  return code < kLeast[length] || code > 0x10FFFF ? kReplacement : code;
}

}  // namespace

std::string Utf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = static_cast<char16_t>(utf16[i]);
    if (High(code) && i + 1 < utf16.size() && Low(static_cast<char16_t>(utf16[i + 1]))) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::wstring Utf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCode(utf8, &at);
    if (code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
  }
  return out;
}

}  // namespace keldoran
