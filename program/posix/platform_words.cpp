/*
 * Holds the POSIX wording for the help and for Advice.
 */
#include "program/platform.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+\\";
const char* const kManualLine = "The manual: man keldoran\n";

std::string MakeWritableAdvice(const std::string& file) {
  // Advice puts this after "may not be written: ", hence no capital and no full stop.
  return "make it writable (chmod u+w " + file + "), or first copy the game off a medium that takes no writes (a CD)";
}

}  // namespace keldoran
