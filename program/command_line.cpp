#include "program/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "program/platform_words.h"
#include "program/version.h"

namespace {

// The usage text; the interrupt key and the manual differ between the platforms.
std::string Usage() {
  const std::string key = keldoran::kInterruptKey;
  return "Usage: keldoran [--help | --version]\n"
         "\n"
         "A full-screen character editor for the save file of Crusaders of the Dark\n"
         "Savant. Start it in the game's folder: it works on savegame.dbs (read and\n"
         "written in place) and equiplis.dat (the item names, only read) in the current\n"
         "folder. Type the name of the first member of the party exactly as the game\n"
         "stores it, in capitals, and press Enter.\n"
         "\n"
         "Editor keys:\n"
         "  Up, Down            select the previous or next field\n"
         "  PgUp, PgDn          select the first or last field\n"
         "  Left, Right         step the value down or up\n"
         "  Ctrl+Left/Right     ten steps at once\n"
         "  Insert              save this character into savegame.dbs\n"
         "  Tab                 choose another party member (Up, Down, then Enter)\n"
         "  End                 leave the editor (unsaved changes are dropped)\n"
         "  " + key + std::string(20 - key.size(), ' ') + "break off at once\n"
         "The letters with the same codes act as these keys: H P I Q K M s t R O.\n"
         "\n"
         "Exit status: 0 at a normal end, 255 after " + key + ", the error code after a\n"
         "runtime error report (2 file not found, 5 access denied, 101 disk full),\n"
         "1 when the terminal cannot be used, 2 for a wrong argument.\n"
         "\n"
         "  -h, --help          show this text and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n" +
         std::string(keldoran::kManualLine);
}

bool Is(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

namespace keldoran {

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  for (int i = 1; i < argc; ++i) {
    if (!Is(argv[i], "-h", "--help") && !Is(argv[i], "-V", "--version")) {
      std::fprintf(stderr, "keldoran: unknown argument '%s'; try 'keldoran --help'.\n", argv[i]);
      return 2;
    }
  }
  if (Is(argv[1], "-h", "--help")) {
    std::fputs(Usage().c_str(), stdout);
  } else {
    std::fputs("keldoran " KELDORAN_VERSION "\n", stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace keldoran
