// The command line's options on the party, run without a terminal: --show
// and --export read the save and print the party; --import sets what a
// document asks through the editor's save path.
#pragma once

#include <string>

#include "savedata/file_ops.h"
#include "savedata/game_files.h"

namespace keldoran {

// Exit statuses of the options, beside 0, 2 for a wrong argument and the
// save path's runtime error codes.
constexpr int kStatusNotFound = 1;         // the name is not in the save file
constexpr int kStatusDocumentInvalid = 65;  // the document is no valid party document
constexpr int kStatusOutputFailed = 74;    // standard output could not be written

struct PartyCommand {
  enum class Action { kShow, kExport, kImport } action = Action::kShow;
  std::string name;  // the party's first member's, in the PC's characters
  bool nameGiven = false;  // for --import: --name, in place of the document's "party"
  std::string document;    // --import's FILE, "-" for standard input
  bool force = false;      // write over records changed since the export
  bool dryRun = false;     // say what would change, write nothing
  std::string saveFile = kSaveFileName;
  bool saveNamed = false;  // the save was named as a file, not found in its folder
};

// How a run ended: its exit status, or the signal to end by.
struct CommandEnding {
  int status = 0;
  int signal = 0;
};

// Runs the option in the current folder (the game's), on the files reached
// through ops. Its output goes to standard output; every word of a problem,
// and a runtime error's report, to standard error.
CommandEnding RunPartyCommand(const PartyCommand& command, FileOps& ops);

}  // namespace keldoran
