#include "program/platform.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+Break";
const char* const kManualLine = "The manual: keldoran.html, in the zip beside keldoran.exe\n";

}  // namespace keldoran
