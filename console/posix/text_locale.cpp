// The character set of the terminal's text, as the locale names it.
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/platform.h"
#include "console/printable.h"

namespace keldoran {
namespace {

// Whether the locale variables name a UTF-8 character set.
bool NamesUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    std::string lower(value);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

bool SetUpCharacterSet() {
  // Only the character set matters here (and loading the other categories
  // costs the start many file opens).
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!utf8 && NamesUtf8()) {
    // The locale asked for is not installed here, but the terminal speaks UTF-8.
    for (const char* name : {"C.UTF-8", "en_US.UTF-8", "UTF-8"}) {
      utf8 = std::setlocale(LC_CTYPE, name) != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
      if (utf8) break;
    }
#if defined(KELDORAN_STATIC_C_LIBRARY)
    // A C library linked into the binary may read none of this system's
    // locales (they are made for the system's own C library, or not there):
    // the name the user set decides, as the locale would where it loads.
    utf8 = true;
#endif
  }
  return utf8;
}

}  // namespace

bool LocaleUsesUtf8() {
  static const bool utf8 = SetUpCharacterSet();
  return utf8;
}

std::string ForStandardError(std::string_view text) { return Printable(text, LocaleUsesUtf8()); }

}  // namespace keldoran
