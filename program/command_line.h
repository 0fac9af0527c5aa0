// The command line: --help, --version, the party's options, or the place of
// the game's files (its folder, or a save file in it).
#pragma once

#include <optional>

#include "program/party_commands.h"

namespace keldoran {

// What the command line asks for, once it is well formed and its place entered.
struct CommandLine {
  bool edit = true;       // the editor; otherwise the party's option
  PartyCommand command;  // the option, and for both the save file's name
};

// Answers --help, --version and a wrong argument on standard output or
// standard error and returns the exit status. Otherwise makes the place
// given, if any, the current folder (a missing one is a wrong argument):
// a folder itself, or the folder of a save file named, which becomes the
// save by that name; fills *line and returns nothing: the program runs.
std::optional<int> AnswerCommandLine(int argc, char** argv, CommandLine* line);

}  // namespace keldoran
