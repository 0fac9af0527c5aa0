// The options' text on Windows: arguments in UTF-8 (taken from the command
// line's own wide form), output
// as UTF-8 bytes where it is redirected and as characters to a console,
// documents read as bytes.
#include <windows.h>

#include <algorithm>
#include <string>

#include "console/signals.h"
#include "failure/platform.h"
#include "failure/windows/utf16.h"
#include "program/party.h"
#include "program/platform.h"

namespace keldoran {
namespace {

// strict: bytes that are no text in the code page are refused, not replaced.
std::wstring Wide(const std::string& text, UINT codePage, bool strict, bool* ok) {
  *ok = true;
  if (text.empty()) return std::wstring();
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int length = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    *ok = false;
    return std::wstring();
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

bool Failed(std::string* why) {
  *why = SystemErrorWords(static_cast<int>(GetLastError()));
  return false;
}

}  // namespace

bool PcTextOfArgument(const char* argument, std::string* pc) {
  // The arguments come as UTF-8, converted from the command line's wide form.
  bool ok = false;
  Wide(argument, CP_UTF8, true, &ok);
  return ok && PcTextFromUtf8(argument, pc);
}

bool OutputUsesUtf8() { return true; }

bool WriteOutput(const std::string& text, std::string* why) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    bool ok = false;
    const std::wstring wide = Wide(text, CP_UTF8, false, &ok);
    for (std::size_t sent = 0; sent < wide.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - sent, 8192));
      DWORD put = 0;
      if (!WriteConsoleW(out, wide.data() + sent, chunk, &put, nullptr) || put == 0) return Failed(why);
      sent += put;
    }
    return true;
  }
  for (std::size_t sent = 0; sent < text.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - sent, 1 << 20));
    DWORD put = 0;
    if (!WriteFile(out, text.data() + sent, chunk, &put, nullptr) || put == 0) return Failed(why);
    sent += put;
  }
  return true;
}

bool ReadDocument(const std::string& file, std::size_t limit, std::string* text, std::string* why) {
  const bool standardInput = file == "-";
  HANDLE in = standardInput ? GetStdHandle(STD_INPUT_HANDLE)
                            : CreateFileW(Utf16(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return Failed(why);
  text->clear();
  text->reserve(limit + 1);  // read into its place, never copied as it grows
  char buffer[65536];
  bool ok = true;
  while (text->size() <= limit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit + 1 - text->size()));
    if (!ReadFile(in, buffer, want, &got, nullptr)) {
      // The writer of a pipe has closed it: the end of the document.
      if (GetLastError() == ERROR_BROKEN_PIPE) break;
      CheckTermination();  // Ctrl+C cut a read from the console short
      ok = Failed(why);
      break;
    }
    CheckTermination();
    if (got == 0) break;
    text->append(buffer, got);
  }
  if (!standardInput) CloseHandle(in);
  return ok;
}

}  // namespace keldoran
