// What the program layer needs of the platform it runs on, in one place:
// program/posix/ provides it for Unix, program/windows/ for Windows.
#pragma once

#include <cstddef>
#include <string>

namespace keldoran {

// The words of the command line's help that differ between the platforms.
extern const char* const kProgramName;   // as the user types it
extern const char* const kInterruptKey;  // the key that breaks off at once
// What follows "break off at once" on the key's line, up to its line end:
// on Windows, which keys give it where the keyboard has no Break key.
extern const char* const kInterruptKeyNote;
extern const char* const kScreenName;    // what the program runs in: the terminal, the console
// Lines of the help on how the game files' names are found whatever their
// case, each ending in its line end; the first follows "read). ".
extern const char* const kCaseRule;
extern const char* const kHelpOptions;   // the options that ask for the help
extern const char* const kManualLine;    // where the manual is, with its line end

// Whether an argument is the system's own way of asking for the help
// (Windows' /?); an option on no other system.
bool IsSystemHelpSwitch(const char* argument);

// The command line's arguments as the program takes names: on Windows in
// UTF-8, from the command line's own wide form (argv holds them in the code
// page, which cannot hold every name); elsewhere argv itself. What it
// returns lives for the rest of the run.
char** CommandLineArguments(int* argc, char** argv);

// Makes the game's folder that the command line names the current one,
// before any file is touched; false, with the system's reason in *why, when
// it does not exist, is not a folder or cannot be entered.
bool EnterGameFolder(const char* folder, std::string* why);
// Whether a name names something that is there and is no folder (a save
// file named in place of the game's folder).
bool NamesAFile(const char* name);
// What separates a folder from the name in it.
extern const char* const kFolderSeparators;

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
// How to give a text file whose lines end in line feeds alone the carriage
// returns of DOS: a command to type in the game's folder.
std::string LineEndAdvice(const std::string& file);

// For the command line's options on the party (program/posix/text_io.cpp,
// program/windows/text_io.cpp).
// A name typed on the command line in the PC's characters, as the keys
// typed at the prompt give them; false where it holds a character the PC has not.
bool PcTextOfArgument(const char* argument, std::string* pc);
// Whether what the options print is UTF-8 (else ASCII, the rest escaped).
bool OutputUsesUtf8();
// Writes text whole to standard output: to a console as its characters, to
// anything else as its bytes. False, with the system's words in *why.
bool WriteOutput(const std::string& text, std::string* why);
// Reads a file or, for "-", standard input, as bytes, at most limit + 1 of
// them (more than limit says it is too large). False, with the system's words.
bool ReadDocument(const std::string& file, std::size_t limit, std::string* text, std::string* why);

}  // namespace keldoran
