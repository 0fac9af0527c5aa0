// The Windows side of the failure table: the DOS codes and the system's words.
#include <windows.h>

#include <string>

#include "failure/io_check.h"

namespace keldoran {

// Windows reports the DOS codes themselves; a full disk is 101.
int MapErrno(int error) {
  switch (error) {
    case kErrorNotRegularFile: return 5;
    case kErrorFileChanged: return kFileChangedCode;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kShortWriteCode;
    default: break;
  }
  if (error <= 0 || error > 255) return 255;
  return error;
}

// The system's own words for its error number.
std::string SystemMessage(int error) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace keldoran
