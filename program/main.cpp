// Entry: answers --help and --version, checks that there is a terminal to
// work on, runs the program and turns every way out into the terminal given
// back and an exit status.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "program/command_line.h"
#include "program/program_flow.h"
#include "console/signals.h"
#include "console/posix/terminal.h"

int main(int argc, char** argv) {
  using namespace keldoran;
  // Decided before the terminal or any file is touched.
  if (std::optional<int> status = AnswerCommandLine(argc, argv); status) return *status;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("keldoran: needs an interactive terminal on standard input and standard output.\n", stderr);
    return 1;
  }
  winsize size{};
  // A terminal that reports no size (0 x 0) is taken to be 80 x 25.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0 &&
      (size.ws_col < kScreenColumns || size.ws_row < kScreenRows)) {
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
  Ending ending = RunToTheEnd(console, files);
  terminal->Restore(console.screen);
  SayWhatIsLeft(ending);
  if (int signal = ending.signal; signal != 0) {
    // Die of the signal, as the caller expects of a program that was stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return ending.status;
}
