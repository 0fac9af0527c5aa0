// Entry: checks that there is a terminal to work on, runs the program and
// turns every way out into the terminal given back and an exit status.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "console/program_flow.h"
#include "console/signals.h"
#include "console/terminal.h"

int main() {
  using namespace keldoran;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("keldoran: needs an interactive terminal on standard input and standard output.\n", stderr);
    return 1;
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && (size.ws_col < kScreenColumns || size.ws_row < kScreenRows)) {
    std::fprintf(stderr, "keldoran: needs a terminal of at least 80 columns and 25 rows; this one has %d x %d.\n",
                 size.ws_col, size.ws_row);
    return 1;
  }
  InstallSignalHandlers();
  std::string why;
  auto terminal = TerminalDevice::Open(&why);
  if (!terminal) {
    std::fprintf(stderr, "keldoran: %s.\n", why.c_str());
    return 1;
  }

  Console console(*terminal);
  SystemFileOps files;
  int status = 0;
  int signal = 0;
  try {
    status = RunProgram(console, files);
  } catch (const IoFailure& failure) {
    ReportRuntimeError(console, failure);
    status = failure.code;
  } catch (const ProgramExit& exit) {
    status = exit.status;
    signal = exit.signal;
  }
  terminal->Restore(console.screen);
  if (signal != 0) {
    // Die of the signal, as the caller expects of a program that was stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
