#include "program/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace keldoran {

char** CommandLineArguments(int*, char** argv) { return argv; }

bool EnterGameFolder(const char* folder, std::string* why) {
  if (::chdir(folder) == 0) return true;
  *why = std::strerror(errno);
  return false;
}

bool NamesAFile(const char* name) {
  struct stat info {};
  return ::stat(name, &info) == 0 && !S_ISDIR(info.st_mode);
}

const char* const kFolderSeparators = "/";

std::string CurrentFolder() {
  std::vector<char> path(PATH_MAX + 1);
  // Empty when the folder cannot be told; Advice then writes "this folder".
  return ::getcwd(path.data(), path.size()) != nullptr ? std::string(path.data()) : std::string();
}

}  // namespace keldoran
