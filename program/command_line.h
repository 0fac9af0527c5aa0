// The command line: --help, --version, and nothing else.
#pragma once

#include <optional>

namespace keldoran {

// With arguments, answers them on standard output or standard error and
// returns the exit status; with none, returns nothing and the program runs.
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace keldoran
