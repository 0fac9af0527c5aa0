#include "program/platform.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+\\";
const char* const kManualLine = "The manual: man keldoran\n";

}  // namespace keldoran
