// Text cut into lines that fit a width, at the blanks between words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keldoran {

// Whole words where they fit; a word longer than the width is cut, so that
// every word is shown.
std::vector<std::string> WrapWords(std::string_view text, int width);

}  // namespace keldoran
