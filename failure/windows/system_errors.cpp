// The Windows side of the failure path: GetLastError codes, which are the DOS
// codes themselves, and the system's words for them.
#include <windows.h>

#include <string>

#include "failure/io_check.h"
#include "failure/platform.h"

namespace keldoran {

int ReportCodeOfSystemError(int systemError) {
  switch (systemError) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kShortWriteCode;
    default: break;
  }
  if (systemError <= 0 || systemError > 255) return 255;
  return systemError;
}

std::string SystemErrorWords(int systemError) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(systemError) : message;
}

}  // namespace keldoran
