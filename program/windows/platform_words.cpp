#include "program/platform.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+Break";
const char* const kManualLine = "The manual: keldoran.html, in the zip beside keldoran.exe\n";

std::string MakeWritableAdvice(const std::string& file, const std::string& readOnlyFolder) {
  if (!readOnlyFolder.empty()) {
    return "clear the Read-only property of it and of its folder (attrib -r " + file + ", attrib -r \"" + readOnlyFolder +
           "\"), or first copy the game off a CD";
  }
  return "clear its Read-only property (attrib -r " + file + "), or first copy the game off a CD";
}

// Windows' access rights are the folder's: a file that may not be read needs
// its owner, or an administrator, to grant it.
std::string MakeReadableAdvice(const std::string&) {
  return "have its owner, or an administrator, let you read it (its Properties, Security)";
}

// Windows has no such flags.
std::string ClearFlagAdvice(const std::string&, bool) { return ""; }

std::string MakeFolderWritableAdvice(const std::string& folder) {
  return "clear its Read-only property (attrib -r \"" + folder + "\"), or copy the game to a folder of your own";
}

}  // namespace keldoran
