// The Windows side of the failure path: GetLastError codes, which are the DOS
// codes themselves, and the system's words for them.
#include <windows.h>

#include <string>

#include "failure/io_check.h"
#include "failure/platform.h"
#include "failure/windows/utf16.h"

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

// In UTF-8, as the rest of the program's words, whatever the code page.
std::string SystemErrorWords(int systemError) {
  wchar_t text[512] = L"";
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(systemError), 0, text, sizeof text / sizeof text[0], nullptr);
  std::string message = Utf8(std::wstring_view(text, length));
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(systemError) : message;
}

}  // namespace keldoran
