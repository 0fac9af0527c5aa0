// What the program layer needs of the platform it runs on, in one place:
// program/posix/ provides it for Unix, program/windows/ for Windows.
#pragma once

#include <string>

namespace keldoran {

// The words of the command line's help that differ between the platforms.
extern const char* const kInterruptKey;  // the key that breaks off at once
extern const char* const kManualLine;    // where the manual is, with its line end

// The command line's arguments as the program takes names: on Windows in
// UTF-8, from the command line's own wide form (argv holds them in the code
// page, which cannot hold every name); elsewhere argv itself. What it
// returns lives for the rest of the run.
char** CommandLineArguments(int* argc, char** argv);

// Makes the game's folder that the command line names the current one,
// before any file is touched; false, with the system's reason in *why, when
// it does not exist, is not a folder or cannot be entered.
bool EnterGameFolder(const char* folder, std::string* why);

// The current folder as an absolute path, for the words that say where a
// file was looked for; empty where the system cannot tell.
std::string CurrentFolder();

// What to do about a game file that may not be written (a line of words).
std::string MakeWritableAdvice(const std::string& file);

}  // namespace keldoran
