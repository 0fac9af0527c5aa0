/*
 * Holds the Windows wording for the help and for Advice.
 */
#include "program/platform.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+Break";
const char* const kManualLine = "The manual: keldoran.html, in the zip beside keldoran.exe\n";

std::string MakeWritableAdvice(const std::string& file) {
  // Advice puts this after "may not be written: ", hence no capital and no full stop.
  return "clear its Read-only property (attrib -r " + file + "), or first copy the game off a CD";
}

}  // namespace keldoran
