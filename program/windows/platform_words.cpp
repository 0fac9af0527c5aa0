#include "program/platform.h"

#include <cstring>

namespace keldoran {

const char* const kProgramName = "keldoran.exe";
const char* const kInterruptKey = "Ctrl+Break";
// Laptops give Ctrl+Break through their Fn key, each maker its own way.
const char* const kInterruptKeyNote =
    " (on a laptop without a Break key, try\n"
    "                      Ctrl+Fn+B, Ctrl+Fn+Pause or Ctrl+Scroll Lock)\n";
const char* const kScreenName = "console";
const char* const kCaseRule =
    "Windows finds a name whatever its case (SAVEGAME.DBS), and the backup is\n"
    "the save's name as the folder holds it, plus .bak.\n";
const char* const kHelpOptions = "-h, --help, /?";
const char* const kManualLine = "The manual: keldoran.html, in the zip beside keldoran.exe\n";

bool IsSystemHelpSwitch(const char* argument) { return std::strcmp(argument, "/?") == 0; }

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

// PowerShell, which every Windows has, rewrites the lines with CR LF; the
// console's code page (OEM) keeps every byte of the names as it is.
std::string LineEndAdvice(const std::string& file) {
  return "powershell -c \"(Get-Content -Encoding Oem " + file + ") | Set-Content -Encoding Oem " + file + "\"";
}

}  // namespace keldoran
