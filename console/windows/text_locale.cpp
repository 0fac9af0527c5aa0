// The character set of the console's text: UTF-8 where its output code page is.
#include <windows.h>

#include "console/platform.h"

namespace keldoran {

bool LocaleUsesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace keldoran
