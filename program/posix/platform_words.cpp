#include "program/platform.h"

namespace keldoran {

const char* const kProgramName = "keldoran";
const char* const kInterruptKey = "Ctrl+\\";
const char* const kInterruptKeyNote = "\n";
const char* const kScreenName = "terminal";
const char* const kCaseRule =
    "As DOS does, a file whose name differs only in case is taken where the\n"
    "name itself is not there (SAVEGAME.DBS), and the backup is that name plus .bak.\n";
const char* const kHelpOptions = "-h, --help";
const char* const kManualLine = "The manual: man keldoran\n";

// "/?" names a folder here.
bool IsSystemHelpSwitch(const char*) { return false; }

namespace {

// A name as the shell takes it: quoted where it holds anything but the
// usual letters, digits and marks of a path.
std::string ShellWord(const std::string& name) {
  bool plain = !name.empty();
  for (char c : name) {
    const bool usual = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == '/' || c == '+' || c == ',';
    plain = plain && usual;
  }
  if (plain && name[0] != '-') return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string MakeWritableAdvice(const std::string& file, const std::string& readOnlyFolder) {
  const std::string off = ", or first copy the game off a medium that takes no writes (a CD)";
  if (readOnlyFolder.empty()) return "make it writable (chmod u+w " + ShellWord(file) + ")" + off;
  return "make it and its folder writable (chmod u+w " + ShellWord(file) + " " + ShellWord(readOnlyFolder) + ")" + off;
}

std::string MakeReadableAdvice(const std::string& file) { return "make it readable (chmod u+r " + ShellWord(file) + ")"; }

std::string ClearFlagAdvice(const std::string& file, bool immutable) {
  return std::string("as root, clear that flag (chattr ") + (immutable ? "-i " : "-a ") + ShellWord(file) + ")";
}

std::string MakeFolderWritableAdvice(const std::string& folder) {
  return "make it writable (chmod u+w " + ShellWord(folder) + "); a game copied from a CD has a read-only folder too";
}

std::string LineEndAdvice(const std::string& file) {
  const std::string name = ShellWord(file);
  return "unix2dos " + name + " (or: sed -i 's/$/\\r/' " + name + ")";
}

}  // namespace keldoran
