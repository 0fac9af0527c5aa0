// The terminal's own control strings, from terminfo: looked up, freed of the
// delays their entries ask for, and filled in. Only after setupterm.
#pragma once

#include <string>

namespace keldoran {

// A string capability of the terminal, or null where it has none.
const char* TerminfoString(const char* capability);

// A capability without the delays its entry asks for ("$<5>", "$<2*/>"),
// which terminals made in this century never need.
std::string Unpadded(const char* capability);

// A capability with its parameters filled in; empty where that fails.
std::string Parameters(const char* capability, int first);
std::string Parameters(const char* capability, int first, int second);
std::string Parameters(const char* capability, const char* text);

// Appends the capability, if the terminal has it, without its delays.
void Append(std::string& out, const char* capability);

}  // namespace keldoran
