#include "program/platform_words.h"

namespace keldoran {

const char* const kInterruptKey = "Ctrl+Break";
const char* const kManualLine = "The manual: README.md, beside keldoran.exe\n";

}  // namespace keldoran
