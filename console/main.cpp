// Entry: answers --help and --version, checks that there is a terminal to
// work on, runs the program and turns every way out into the terminal given
// back and an exit status.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "console/program_flow.h"
#include "console/signals.h"
#include "console/terminal.h"

#ifndef KELDORAN_VERSION
#define KELDORAN_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: keldoran [--help | --version]\n"
    "\n"
    "A full-screen character editor for the save file of Crusaders of the Dark\n"
    "Savant. Start it in the game's folder: it works on savegame.dbs (read and\n"
    "written in place) and equiplis.dat (the item names, only read) in the current\n"
    "folder. Type the name of the first member of the party exactly as the game\n"
    "stores it, in capitals, and press Enter.\n"
    "\n"
    "Editor keys:\n"
    "  Up, Down            select the previous or next field\n"
    "  PgUp, PgDn          select the first or last field\n"
    "  Left, Right         step the value down or up\n"
    "  Ctrl+Left/Right     ten steps at once\n"
    "  Insert              save this character into savegame.dbs\n"
    "  Tab                 choose another party member (Up, Down, then Enter)\n"
    "  End                 leave the editor (unsaved changes are dropped)\n"
    "  Ctrl+\\              break off at once\n"
    "The letters with the same codes act as these keys: H P I Q K M s t R O.\n"
    "\n"
    "Exit status: 0 at a normal end, 255 after Ctrl+\\, the error code after a\n"
    "runtime error report (2 file not found, 5 access denied, 101 disk full),\n"
    "1 when the terminal cannot be used, 2 for a wrong argument.\n"
    "\n"
    "  -h, --help          show this text and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "The manual: man keldoran\n";

bool Is(const char* argument, const char* shortForm, const char* longForm) {
  return std::strcmp(argument, shortForm) == 0 || std::strcmp(argument, longForm) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace keldoran;
  if (argc > 1) {
    // Decided before the terminal or any file is touched.
    for (int i = 1; i < argc; ++i) {
      if (!Is(argv[i], "-h", "--help") && !Is(argv[i], "-V", "--version")) {
        std::fprintf(stderr, "keldoran: unknown argument '%s'; try 'keldoran --help'.\n", argv[i]);
        return 2;
      }
    }
    if (Is(argv[1], "-h", "--help")) {
      std::fputs(kUsage, stdout);
    } else {
      std::fputs("keldoran " KELDORAN_VERSION "\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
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
  int status = 0;
  int signal = 0;
  std::string report;
  std::string words;
  try {
    status = RunProgram(console, files);
  } catch (const IoFailure& failure) {
    status = failure.code;
    words = DescribeFailure(failure);
    // Where the screen could not show it, it follows once the terminal is back.
    if (!ReportRuntimeError(console, failure)) report = FormatRuntimeError(failure);
  } catch (const ProgramExit& exit) {
    status = exit.status;
    signal = exit.signal;
  }
  terminal->Restore(console.screen);
  if (!report.empty() && (std::printf("%s\n", report.c_str()) < 0 || std::fflush(stdout) != 0)) {
    std::fprintf(stderr, "%s\n", report.c_str());
  }
  if (!words.empty()) std::fprintf(stderr, "%s\n", words.c_str());
  if (signal != 0) {
    // Die of the signal, as the caller expects of a program that was stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return status;
}
