// Entry on Windows: answers --help and --version, checks that there is a
// console to work on, runs the program and turns every way out into the
// console given back and an exit status.
#include <cstdio>

#include "program/command_line.h"
#include "program/program_flow.h"
#include "console/signals.h"
#include "console/windows/console_device.h"

int main(int argc, char** argv) {
  using namespace keldoran;
  if (std::optional<int> status = AnswerCommandLine(argc, argv); status) return *status;
  int columns = 0;
  int rows = 0;
  if (!WindowsConsoleDevice::WindowSize(&columns, &rows)) {
    std::fputs("keldoran: needs an interactive console on standard input and standard output.\n", stderr);
    return 1;
  }
  if (columns < kScreenColumns || rows < kScreenRows) {
    std::fprintf(stderr, "keldoran: needs a console of at least 80 columns and 25 rows; this one has %d x %d.\n",
                 columns, rows);
    return 1;
  }
  InstallSignalHandlers();
  std::string why;
  auto console_device = WindowsConsoleDevice::Open(&why);
  if (!console_device) {
    std::fprintf(stderr, "keldoran: %s.\n", why.c_str());
    return 1;
  }

  Console console(*console_device);
  SystemFileOps files;
  Ending ending = RunToTheEnd(console, files);
  console_device->Restore(console.screen);
  SayWhatIsLeft(ending);
  return ending.status;
}
