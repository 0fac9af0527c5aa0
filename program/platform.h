// What the program layer needs of the platform it runs on, in one place:
// program/posix/ provides it for Unix, program/windows/ for Windows.
#pragma once

#include <cstddef>
#include <string>

namespace keldoran {

// The words of the command line's help that differ between the platforms.
extern const char* const kInterruptKey;  // the key that breaks off at once
extern const char* const kManualLine;    // where the manual is, with its line end

// Makes the game's folder that the command line names the current one,
// before any file is touched; false, with the system's reason in *why, when
// it does not exist, is not a folder or cannot be entered.
bool EnterGameFolder(const char* folder, std::string* why);

// The current folder as an absolute path, for the words that say where a
// file was looked for; empty where the system cannot tell.
std::string CurrentFolder();

// What to do about a game file that may not be written (a line of words).
std::string MakeWritableAdvice(const std::string& file);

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
