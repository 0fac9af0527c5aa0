// Holds an exclusive lock over one byte of a file, as another program that
// locks a range of the save does, while it runs keldoran.exe in this
// console; ends with its status.
// Usage: keldoran_lock_holder FILE OFFSET EXE [ARGUMENT]
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return 120;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 121;
  const unsigned long long offset = std::strtoull(argv[2], nullptr, 10);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 122;
  std::string command = std::string("\"") + argv[3] + "\"";
  if (argc == 5) command += std::string(" \"") + argv[4] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    return 123;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 124;
  GetExitCodeProcess(child.hProcess, &status);
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
  return static_cast<int>(status);
}
