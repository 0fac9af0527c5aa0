// Names and words between the program's UTF-8 and Windows' UTF-16, for the
// Windows code of every layer: every name reaches the system through its
// wide calls, whatever the code page, and comes back from it in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// A name that Windows holds but that is not proper UTF-16 (a surrogate
// without its pair) survives the way there and back: it is kept as the
// three bytes UTF-8's scheme gives that code, which no proper text holds.
std::string Utf8(std::wstring_view utf16);
// Bytes that are no UTF-8 become U+FFFD.
std::wstring Utf16(std::string_view utf8);

}  // namespace keldoran
