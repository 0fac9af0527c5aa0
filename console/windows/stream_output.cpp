// The console's standard streams block while they write: nothing to wait for.
#include <cstdio>

#include "console/platform.h"

namespace keldoran {

bool WriteToStream(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace keldoran
