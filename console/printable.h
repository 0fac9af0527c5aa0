// Text for the terminal that did not come from the program itself: safe to
// show, whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// Bytes from outside (a file's name, an argument, a line of words holding
// them) as they may be written to a terminal, on one line: kept where the
// locale's encoding shows them as characters, every control character (C0,
// the line feed and carriage return too, DEL, ESC, C1) and every byte that is
// no character escaped: \012, \033, \177, \x9b.
std::string Printable(std::string_view text, bool utf8);

// Text in the PC's characters (a typed name) as the screen shows it, in the
// locale's encoding: UTF-8, or else ASCII with the rest escaped (\x9b).
std::string PcTextForLocale(std::string_view pc, bool utf8);

}  // namespace keldoran
