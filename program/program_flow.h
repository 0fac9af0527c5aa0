// The program's fixed sequence of screens and the order in which the editor's
// parts are started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "failure/io_check.h"
#include "savedata/game_files.h"

namespace keldoran {

// The postal lines of the closing screen: placeholders of our own.
inline constexpr const char* kContactName = "The KELDORAN Team";
inline constexpr const char* kContactStreet = "1 Example Lane";
inline constexpr const char* kContactTown = "Exampletown 00000";

void ShowTitleScreen(Console& console);
std::string PromptForName(Console& console);
void ShowClosingScreen(Console& console);

// Title to closing screen; returns the exit status of a normal end. Adds to
// *words, as it finds them, the lines to be said on standard error once the
// terminal is given back, whichever way the run ends.
int RunProgram(Console& console, GameFiles& files, std::vector<std::string>* words = nullptr);

// The line after a run whose item list has line feeds but no carriage
// return, so that no item had a name: which file, and how to convert it.
std::string LineEndsHint(const std::string& itemList);

// The line after "Character Not Found!!!": which name was searched for (in
// the locale's encoding, UTF-8 or not, as the screen showed it) in which
// file, and, for a name with small letters, that the game stores capitals.
std::string NotFoundHint(std::string_view typedName, const std::string& saveFile, bool utf8);

// The line after the words of a failure that the player can mend: where a
// game file was looked for, in which folder (or what to do about one that may
// not be written); empty for any other failure. One line: a line break in it
// is shown escaped, as a name's is.
std::string Advice(const IoFailure& failure, const GameFiles& files, const std::string& folder);

// The runtime error report at the cursor, with its line end. Returns whether
// it is visible; otherwise the caller writes it out once the terminal is back.
bool ReportRuntimeError(Console& console, const IoFailure& failure);

// How a run ended: the exit status, the signal to end by (or 0), and what is
// still to be said once the terminal is given back.
struct Ending {
  int status = 0;
  int signal = 0;
  std::string report;  // the runtime error report the screen could not show
  // The failure in words, the hint after a name not found, and what the run
  // found on its way (an item list with line feeds only), for standard
  // error: one line each, a name's line break in it shown escaped.
  std::vector<std::string> words;
  bool reported = false;  // a runtime error report ended the run
};

// The whole program on the game's files in the current folder, reached
// through the file operations, every way out turned into its ending. A save
// file named on the command line (saveNamed) is edited by that name only.
Ending RunToTheEnd(Console& console, FileOps& ops, const std::string& saveFile = kSaveFileName,
                   bool saveNamed = false);
// Once the terminal is given back: the report, where the screen could not
// show it, on standard output (or standard error), then the words, each line
// with every control character in it escaped.
void SayWhatIsLeft(const Ending& ending);

}  // namespace keldoran
