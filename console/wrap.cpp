/*
 * Packs words greedily into lines of at most the given width; empty words between blanks are
 * skipped, so runs of blanks shrink to one.
 */
#include "console/wrap.h"

namespace keldoran {

std::vector<std::string> WrapWords(std::string_view text, int width) {
  // A width of zero or less counts as 1, so the cutting loop below gains room each time and ends.
  const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 1;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    // Runs only with an empty line: width 5 cuts "abcdefgh" into "abcde" and "fgh".
    while (line.size() + word.size() > limit) {
      const std::size_t room = limit - line.size();
      line.append(word.substr(0, room));
      lines.push_back(line);
      line.clear();
      word.remove_prefix(room);
    }
    line.append(word);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace keldoran
