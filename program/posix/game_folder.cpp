#include "program/platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace keldoran {

bool EnterGameFolder(const char* folder, std::string* why) {
  if (::chdir(folder) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

}  // namespace keldoran
