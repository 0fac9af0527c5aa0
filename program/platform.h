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

// What to do about a game file that may not be written (a line of words),
// where it is in a folder that takes no new files either (the folder's name)
// or not (empty).
std::string MakeWritableAdvice(const std::string& file, const std::string& readOnlyFolder = "");
// About one that may not be read.
std::string MakeReadableAdvice(const std::string& file);
// About one that the file system's immutable or append-only flag keeps as it is.
std::string ClearFlagAdvice(const std::string& file, bool immutable);
// About a folder in which no new file may be made (for the backup).
std::string MakeFolderWritableAdvice(const std::string& folder);

}  // namespace keldoran
