#include "program/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/printable.h"
#include "console/platform.h"
#include "program/platform.h"
#include "program/version.h"

namespace {

// The usage text; the program's name, the interrupt key, the case of names,
// the console and the manual differ between the platforms.
std::string Usage() {
  const std::string key = keldoran::kInterruptKey;
  const std::string name = keldoran::kProgramName;
  const std::string help = keldoran::kHelpOptions;
  return "Usage: " + name + " [--] [FOLDER]\n"
         "       " + name + " --help | --version\n"
         "\n"
         "A full-screen character editor for the save file of Crusaders of the Dark\n"
         "Savant. It works in FOLDER, the game's folder (by default the current one), on\n"
         "savegame.dbs (read and written in place) and equiplis.dat (the item names, only\n"
         "read). " + keldoran::kCaseRule +
         "Type the name of the first member of the party exactly as the game stores it,\n"
         "in capitals, and press Enter.\n"
         "\n"
         "Editor keys:\n"
         "  Up, Down            select the previous or next field\n"
         "  PgUp, PgDn          select the first or last field\n"
         "  Left, Right         step the value down or up\n"
         "  Ctrl+Left/Right     ten steps at once\n"
         "  Insert              save this character into savegame.dbs\n"
         "  Tab                 choose another party member (Up, Down, then Enter;\n"
         "                      unsaved changes are dropped)\n"
         "  End                 leave the editor (unsaved changes are dropped)\n"
         "  " + key + std::string(20 - key.size(), ' ') + "break off at once" + keldoran::kInterruptKeyNote +
         "The letters with the same codes act as these keys: H P I Q K M s t R O.\n"
         "\n"
         "Exit status: 0 at a normal end, 255 after " + key + ", the error code after a\n"
         "runtime error report (2 file not found, 5 access denied, 33 the save file\n"
         "locked by another program, 101 disk full), 1 when the " + keldoran::kScreenName + " cannot be\n"
         "used, 2 for a wrong argument or FOLDER.\n"
         "\n"
         "  " + help + std::string(20 - help.size(), ' ') + "show this text and exit\n"
         "  -V, --version       show the version and exit\n"
         "  --                  end of the options: FOLDER may then start with -\n"
         "\n" +
         std::string(keldoran::kManualLine);
}

bool Is(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

namespace keldoran {

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  // An argument is shown as the terminal can show it, on one line, a control byte escaped.
  auto shown = [](const char* argument) { return ForStandardError(argument); };
  const char* asked = nullptr;  // the first of --help and --version, which is answered
  const char* folder = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (options && IsSystemHelpSwitch(argument)) {
      if (asked == nullptr) asked = "--help";
    } else if (options && argument[0] == '-' && argument[1] != '\0') {
      if (!Is(argument, "-h", "--help") && !Is(argument, "-V", "--version")) {
        WriteToStream(stderr, "keldoran: unknown argument '" + shown(argument) + "'; try 'keldoran --help'.\n");
        return 2;
      }
      if (asked == nullptr) asked = argument;
    } else if (folder != nullptr) {
      WriteToStream(stderr, "keldoran: one folder only, not also '" + shown(argument) + "'; try 'keldoran --help'.\n");
      return 2;
    } else {
      folder = argument;
    }
  }
  if (asked != nullptr) {
    return WriteToStream(stdout, Is(asked, "-h", "--help") ? Usage() : "keldoran " KELDORAN_VERSION "\n") ? 0 : 1;
  }
  // The game's folder becomes the current one before any file is touched.
  if (std::string why; folder != nullptr && !EnterGameFolder(folder, &why)) {
    WriteToStream(stderr, "keldoran: " + shown(folder) + ": " + shown(why.c_str()) + "\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace keldoran
