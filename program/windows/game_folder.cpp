#include "program/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "failure/platform.h"
#include "failure/windows/utf16.h"

namespace keldoran {

char** CommandLineArguments(int* argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argv;
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = count;
  return pointers.data();
}

// A folder dropped onto the exe in Explorer arrives here as its argument.
bool EnterGameFolder(const char* folder, std::string* why) {
  const std::wstring name = Utf16(folder);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *why = "not a folder";
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && SetCurrentDirectoryW(name.c_str())) return true;
  *why = SystemErrorWords(static_cast<int>(GetLastError()));
  return false;
}

bool NamesAFile(const char* name) {
  const DWORD attributes = GetFileAttributesW(Utf16(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

const char* const kFolderSeparators = "/\\";

std::string CurrentFolder() {
  // The length asked for first: a folder's path may be longer than MAX_PATH.
  for (DWORD size = MAX_PATH + 1;;) {
    std::vector<wchar_t> path(size);
    const DWORD length = GetCurrentDirectoryW(size, path.data());
    if (length == 0) return std::string();
    if (length < size) return Utf8(std::wstring_view(path.data(), length));
    size = length + 1;
  }
}

}  // namespace keldoran
