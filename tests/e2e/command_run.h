// Runs the real binary as a command-line tool, with no terminal at all:
// standard input from the test's bytes, standard output and error captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"

namespace keldoran::testing {

struct CommandOptions {
  std::string folder;                    // the working directory
  std::vector<std::string> arguments;
  std::string input;                     // what standard input holds
  std::vector<std::string> environment;  // NAME=value, over the test's own; NAME= alone removes it
  // Another program (keldoran.exe) and what starts it (wine); else the binary.
  std::string binary;
  std::string launcher;
};

class CommandRun {
 public:
  explicit CommandRun(const CommandOptions& options);
  ~CommandRun();
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;
  pid_t Pid() const { return child_; }
  // Waits for the end, reading its output; the status is 128 + a signal that
  // ended it, -1 when it did not end in time (it is then killed).
  Captured Finish(int timeoutMs = 30000);

 private:
  pid_t child_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string input_;
  bool finished_ = false;
};

// The program the tests run: the build's keldoran.
std::string KeldoranBinary();

// Start and finish in one.
Captured RunCommand(const CommandOptions& options, int timeoutMs = 30000);

}  // namespace keldoran::testing
