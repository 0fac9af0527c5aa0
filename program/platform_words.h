// The words of the command line's help that differ between the platforms.
#pragma once

namespace keldoran {

extern const char* const kInterruptKey;  // the key that breaks off at once
extern const char* const kManualLine;    // where the manual is, with its line end

}  // namespace keldoran
