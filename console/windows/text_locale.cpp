// The character set of the console's text. The program's own text is UTF-8;
// the console reads the bytes written to it in its output code page (the
// system's OEM page, 437 or 850 say, unless the user chose UTF-8), so the
// words are put into that page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "console/platform.h"
#include "console/printable.h"
#include "console/windows/code_page.h"
#include "failure/windows/utf16.h"

namespace keldoran {
namespace {

// The length of the UTF-8 character whose first byte this is.
std::size_t CharacterLength(std::uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

void AppendCode(std::string& out, const std::wstring& wide) {
  char text[16];
  char32_t code = static_cast<char16_t>(wide[0]);
  if (wide.size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(wide[1]) - 0xDC00);
  std::snprintf(text, sizeof text, code > 0xFFFF ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(code));
  out += text;
}

// The character in the page, or nothing where the page lacks it.
bool Convert(const std::wstring& wide, unsigned codePage, std::string* bytes) {
  char text[16];
  BOOL defaulted = FALSE;
  int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), text,
                                   sizeof text, nullptr, &defaulted);
  if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS) {  // a page that knows no such flag
    length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text, sizeof text,
                                 nullptr, &defaulted);
  }
  if (length <= 0 || defaulted) return false;
  bytes->assign(text, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

std::string InCodePage(std::string_view utf8, unsigned codePage) {
  if (codePage == CP_UTF8) return std::string(utf8);
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++at;
      continue;
    }
    const std::size_t length = std::min(CharacterLength(lead), utf8.size() - at);
    const std::wstring wide = Utf16(utf8.substr(at, length));
    at += length;
    std::string bytes;
    if (Convert(wide, codePage, &bytes)) {
      out += bytes;
    } else {
      AppendCode(out, wide);
    }
  }
  return out;
}

bool LocaleUsesUtf8() { return true; }

std::string ForStandardError(std::string_view text) {
  // Where standard error is the console, the C library is to write the bytes
  // as they are, for the console to read in its page (in text mode Wine's
  // reads them as Latin-1 and writes those characters); the console takes
  // a line feed as a line end. Set once, before the first words.
  static const bool raw = [] {
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) return false;
    std::fflush(stderr);
    return _setmode(_fileno(stderr), _O_BINARY) != -1;
  }();
  static_cast<void>(raw);
  // The page of the console the program runs in, which also reads what is
  // redirected to a file there; without a console, the system's own.
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = GetACP();
  return InCodePage(Printable(text, true), codePage);
}

}  // namespace keldoran
