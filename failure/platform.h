// What the failure path needs of the platform: the meaning of the system's own
// error numbers (errno values on Unix, GetLastError codes on Windows).
#pragma once

#include <string>

namespace keldoran {

// The report's code for one of the system's error numbers: the DOS code where
// there is one, else the number itself where it fits, else 255.
int ReportCodeOfSystemError(int systemError);
// The system's own words for it.
std::string SystemErrorWords(int systemError);

}  // namespace keldoran
