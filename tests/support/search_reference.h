// The one-pass search exactly as described, one byte per read: what the
// program's search is compared with.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace keldoran::testing {

inline std::int64_t ReferenceSearch(const std::vector<std::uint8_t>& file, std::string_view name) {
  std::size_t i = 0;
  auto read = [&](int& c) {
    if (i < file.size()) {
      c = file[i++];
      return true;
    }
    ++i;
    return false;
  };
  int c = 0;
  bool delivered = read(c);
  const std::size_t length = name.size();
  while (delivered) {
    if (length >= 1 && c == static_cast<std::uint8_t>(name[0])) {
      std::size_t k = 1;
      for (;;) {
        ++k;
        delivered = read(c);
        if (k > length) return static_cast<std::int64_t>(i - (length + 1));
        if (!delivered || c != static_cast<std::uint8_t>(name[k - 1])) break;
      }
    }
    delivered = read(c);
  }
  return -1;
}

}  // namespace keldoran::testing
