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
         "       " + name + " [--] SAVEFILE\n"
         "       " + name + " --show NAME [PLACE]\n"
         "       " + name + " --export NAME [PLACE]\n"
         "       " + name + " --import FILE [--name NAME] [--force] [--dry-run] [PLACE]\n"
         "       " + name + " --help | --version\n"
         "\n"
         "A full-screen character editor for the save file of Crusaders of the Dark\n"
         "Savant. It works in FOLDER, the game's folder (by default the current one), on\n"
         "savegame.dbs (read and written in place) and equiplis.dat (the item names, only\n"
         "read). " + keldoran::kCaseRule +
         "Type the name of the first member of the party exactly as the game stores it,\n"
         "in capitals, and press Enter.\n"
         "A SAVEFILE of any name (a copy, the backup) is edited in place of savegame.dbs,\n"
         "in its own folder; its backup is its name plus .bak. PLACE is either.\n"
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
         "The party as text, without a " + keldoran::kScreenName + " (NAME is the first member's, as typed\n"
         "at the prompt):\n"
         "  --show NAME         print every member's fields as the editor shows them\n"
         "  --export NAME       write the party to standard output as a JSON document\n"
         "  --import FILE       set the fields that a document (FILE - for standard\n"
         "                      input) gives, saved as Insert saves them, the backup\n"
         "                      made first; print each change\n"
         "  --name NAME         import into the party of NAME, not the document's \"party\"\n"
         "  --force             import over members saved since the export\n"
         "  --dry-run           print what the import would change; write nothing\n"
         "\n"
         "Exit status: 0 at a normal end, 255 after " + key + ", the error code after a\n"
         "runtime error report (2 file not found, 5 access denied, 33 the save file\n"
         "locked by another program, 101 disk full), 1 when the " + keldoran::kScreenName + " cannot be\n"
         "used, 2 for a wrong argument or FOLDER. The options: 1 when NAME is not in\n"
         "the save file, 65 for a document that is not valid, 74 when the output\n"
         "cannot be written, 116 when a member changed since the export.\n"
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

std::optional<int> AnswerCommandLine(int argc, char** argv, CommandLine* line) {
  // An argument is shown as the terminal can show it, on one line, a control byte escaped.
  auto shown = [](const std::string& argument) { return ForStandardError(argument); };
  auto refuse = [&](const std::string& words) {
    WriteToStream(stderr, "keldoran: " + words + "; try 'keldoran --help'.\n");
    return 2;
  };
  PartyCommand& command = line->command;
  const char* asked = nullptr;  // the first of --help and --version, which is answered
  const char* place = nullptr;
  const char* action = nullptr;  // --show, --export or --import
  const char* name = nullptr;    // its NAME, or --name's
  std::string partyOnly;         // the first option that only --import takes
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (options && IsSystemHelpSwitch(argument)) {
      if (asked == nullptr) asked = "--help";
    } else if (options && argument[0] == '-' && argument[1] != '\0') {
      if (Is(argument, "-h", "--help") || Is(argument, "-V", "--version")) {
        if (asked == nullptr) asked = argument;
        continue;
      }
      // --option VALUE, or --option=VALUE.
      std::string option = argument;
      const char* value = nullptr;
      if (std::size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = argument + equals + 1;
        option.resize(equals);
      }
      const bool takesValue = option == "--show" || option == "--export" || option == "--import" || option == "--name";
      const bool flag = option == "--force" || option == "--dry-run";
      if ((!takesValue && !flag) || (flag && value != nullptr)) return refuse("unknown argument '" + shown(argument) + "'");
      if (takesValue && value == nullptr) {
        if (i + 1 == argc) return refuse(option + (option == "--import" ? " needs a FILE" : " needs a NAME"));
        value = argv[++i];
      }
      if (option == "--show" || option == "--export" || option == "--import") {
        if (action != nullptr) return refuse("one of --show, --export and --import only");
        action = option == "--show" ? "--show" : option == "--export" ? "--export" : "--import";
        if (option == "--import") {
          command.document = value;
        } else {
          name = value;
        }
      } else if (option == "--name") {
        name = value;
        if (partyOnly.empty()) partyOnly = option;
        command.nameGiven = true;
      } else {
        (option == "--force" ? command.force : command.dryRun) = true;
        if (partyOnly.empty()) partyOnly = option;
      }
    } else if (place != nullptr) {
      return refuse("one folder only, not also '" + shown(argument) + "'");
    } else {
      place = argument;
    }
  }
  if (asked != nullptr) {
    return WriteToStream(stdout, Is(asked, "-h", "--help") ? Usage() : "keldoran " KELDORAN_VERSION "\n") ? 0 : 1;
  }
  const bool importing = action != nullptr && std::strcmp(action, "--import") == 0;
  if (!partyOnly.empty() && !importing) return refuse(partyOnly + " goes with --import");
  line->edit = action == nullptr;
  if (action != nullptr) {
    command.action = importing                              ? PartyCommand::Action::kImport
                     : std::strcmp(action, "--show") == 0 ? PartyCommand::Action::kShow
                                                            : PartyCommand::Action::kExport;
    if (name != nullptr && !PcTextOfArgument(name, &command.name)) {
      WriteToStream(stderr, "keldoran: '" + shown(name) + "' holds a character that the game's names cannot hold\n");
      return 2;
    }
  }
  if (place == nullptr) return std::nullopt;
  // The game's folder becomes the current one before any file is touched;
  // for a save file named, its folder.
  std::string why;
  if (EnterGameFolder(place, &why)) return std::nullopt;
  if (!NamesAFile(place)) {
    WriteToStream(stderr, "keldoran: " + shown(place) + ": " + shown(why) + "\n");
    return 2;
  }
  std::string folder;
  std::string file = place;
  if (const std::size_t cut = file.find_last_of(kFolderSeparators); cut != std::string::npos) {
    folder = file.substr(0, cut == 0 || file[cut - 1] == ':' ? cut + 1 : cut);  // the root, or a drive's
    file.erase(0, cut + 1);
  }
  if (!folder.empty() && !EnterGameFolder(folder.c_str(), &why)) {
    WriteToStream(stderr, "keldoran: " + shown(folder) + ": " + shown(why) + "\n");
    return 2;
  }
  command.saveFile = file;
  command.saveNamed = true;
  return std::nullopt;
}

}  // namespace keldoran
