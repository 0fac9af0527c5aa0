// Runs keldoran.exe (its first argument) in this console and, once its name
// prompt shows, puts a Ctrl+Break key event into the console's input, as a
// console window that delivers Ctrl+Break as a key does. Ends with its status.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 120;
  std::string command = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    return 121;
  }
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // The prompt: "----->: " at column 5 of row 21.
  for (int attempt = 0;; ++attempt) {
    if (WaitForSingleObject(child.hProcess, 100) == WAIT_OBJECT_0) return 122;
    if (attempt == 600) {
      TerminateProcess(child.hProcess, 122);
      return 122;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out, &info)) continue;
    wchar_t text[9] = {};
    DWORD got = 0;
    COORD at{static_cast<SHORT>(info.srWindow.Left + 4), static_cast<SHORT>(info.srWindow.Top + 20)};
    if (ReadConsoleOutputCharacterW(out, text, 8, at, &got) && got == 8 && std::wstring(text) == L"----->: ") break;
  }
  Sleep(300);  // the program waits for keys by now
  INPUT_RECORD keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].EventType = KEY_EVENT;
    keys[i].Event.KeyEvent.bKeyDown = i == 0;
    keys[i].Event.KeyEvent.wRepeatCount = 1;
    keys[i].Event.KeyEvent.wVirtualKeyCode = VK_CANCEL;
    keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  DWORD written = 0;
  if (!WriteConsoleInputW(in, keys, 2, &written)) return 123;
  if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 124);  // the key did not end it
    WaitForSingleObject(child.hProcess, 5000);
  }
  DWORD status = 124;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
