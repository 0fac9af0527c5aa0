// Entry: answers --help and --version, runs the party's options without a
// console, or takes over the platform's console (the terminal on Unix, the
// Windows console), runs the editor and turns every way out into the console
// given back and an exit status.
#include <csignal>
#include <cstdio>

#include "console/platform.h"
#include "program/command_line.h"
#include "program/platform.h"
#include "program/program_flow.h"
#include "savedata/platform.h"

int main(int argc, char** argv) {
  using namespace keldoran;
  argv = CommandLineArguments(&argc, argv);
  // Decided before the console or any file is touched.
  CommandLine line;
  if (std::optional<int> status = AnswerCommandLine(argc, argv, &line); status) {
    // A refused argument (something dropped onto the program that is neither a folder nor a file).
    if (*status == 2) KeepWindowToBeRead();
    return *status;
  }
  InstallSignalHandlers();
  if (!line.edit) {
    // No terminal: no key to break off with, so Ctrl+C ends the run.
    InterruptEndsProgram();
    SystemFileOps files;
    CommandEnding ending = RunPartyCommand(line.command, files);
    if (ending.signal != 0) {
      std::signal(ending.signal, SIG_DFL);
      std::raise(ending.signal);
    }
    return ending.status;
  }
  std::string why;
  std::unique_ptr<ConsoleDevice> device = OpenSystemConsole(&why);
  if (!device) {
    WriteToStream(stderr, "keldoran: " + ForStandardError(why) + ".\n");
    KeepWindowToBeRead();
    return 1;
  }

  Console console(*device);
  SystemFileOps files;
  Ending ending = RunToTheEnd(console, files, line.command.saveFile, line.command.saveNamed);
  device->Restore(console.screen);
  // Every end leaves the prompt that follows, and any words, below the kept
  // screen: after the closing screen's Enter the cursor is there already;
  // after ^C, a report or a signal it may stand inside the screen.
  device->StepBelow();
  SayWhatIsLeft(ending);
  if (ending.reported) {
    std::fflush(stdout);
    std::fflush(stderr);
    KeepWindowToBeRead();
  }
  if (int signal = ending.signal; signal != 0) {
    // Die of the signal, as the caller expects of a program that was stopped.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return ending.status;
}
