#include "program/platform.h"

#include <windows.h>

#include "failure/platform.h"

namespace keldoran {

// A folder dropped onto the exe in Explorer arrives here as its argument.
bool EnterGameFolder(const char* folder, std::string* why) {
  const DWORD attributes = GetFileAttributesA(folder);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *why = "not a folder";
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && SetCurrentDirectoryA(folder)) return true;
  *why = SystemErrorWords(static_cast<int>(GetLastError()));
  return false;
}

std::string CurrentFolder() {
  char path[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

}  // namespace keldoran
