// For the Windows end-to-end tests: runs a program in this console and, when
// a file named on the command line appears, gives the console a window
// smaller than its buffer (as a user who shrinks a window whose buffer keeps
// its width does). Exits with the program's status.
//   console_resizer.exe FLAG WINDOW_COLUMNS WINDOW_ROWS BUFFER_COLUMNS BUFFER_ROWS PROGRAM
#include <windows.h>

#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 7) return 2;
  const std::wstring flag = argv[1];
  const SHORT windowColumns = static_cast<SHORT>(_wtoi(argv[2])), windowRows = static_cast<SHORT>(_wtoi(argv[3]));
  const SHORT bufferColumns = static_cast<SHORT>(_wtoi(argv[4])), bufferRows = static_cast<SHORT>(_wtoi(argv[5]));
  std::wstring command = L"\"" + std::wstring(argv[6]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  while (GetFileAttributesW(flag.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  // The window first (it must fit the buffer), then the buffer, whose change
  // the program is told of.
  SMALL_RECT window{0, 0, static_cast<SHORT>(windowColumns - 1), static_cast<SHORT>(windowRows - 1)};
  SetConsoleWindowInfo(out, TRUE, &window);
  SetConsoleScreenBufferSize(out, COORD{bufferColumns, bufferRows});
  SetConsoleWindowInfo(out, TRUE, &window);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
