// The one failure path: every I/O result goes through CheckIo, which turns a
// failure into an IoFailure carrying the report's code and the call site.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace keldoran {

// Code for a write that stored fewer bytes than asked (a full device).
constexpr int kShortWriteCode = 101;

struct IoFailure {
  int code;                // error code of the report, 1..255
  std::uint32_t location;  // segment:offset of the failing call site
};

// Ends the program without a report: the interrupt key (255) or a signal.
struct ProgramExit {
  int status;
  int signal = 0;  // the signal to re-raise after restoring the terminal, or 0
};

// Maps an operating-system error number onto the report's code.
int MapErrno(int error);

// A fixed value per call site: file id in the high word, line in the low word.
std::uint32_t LocationOf(const std::source_location& where);

// Throws IoFailure{MapErrno(error)} when error is not 0.
void CheckIo(int error, std::source_location where = std::source_location::current());
// Throws IoFailure with an already mapped code.
[[noreturn]] void FailIo(int code, std::source_location where = std::source_location::current());

// "Runtime error NNN at XXXX:XXXX."
std::string FormatRuntimeError(const IoFailure& failure);

}  // namespace keldoran
