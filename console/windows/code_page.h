// The words on standard error in the console's code page.
#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// UTF-8 text, as Printable leaves it (controls and bytes that are no
// character already escaped), in the code page: each character the page
// holds as itself, never as a look-alike; any other as its code (\u03bb,
// \U0001f600). UTF-8's own page (65001) takes the text as it is.
std::string InCodePage(std::string_view utf8, unsigned codePage);

}  // namespace keldoran
