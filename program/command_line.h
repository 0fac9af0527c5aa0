// The command line: --help, --version, or the game's folder.
#pragma once

#include <optional>

namespace keldoran {

// Answers --help, --version and a wrong argument on standard output or
// standard error and returns the exit status. Otherwise enters the folder
// given, if any (a missing one is a wrong argument), and returns nothing: the
// program runs.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace keldoran
