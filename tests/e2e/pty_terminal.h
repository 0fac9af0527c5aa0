// Runs the real program in a pseudo-terminal and reads its screen through
// libvterm, as a terminal emulator would show it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace keldoran::testing {

// Keys as xterm sends them.
namespace xterm {
inline constexpr const char* kUp = "\x1b[A";
inline constexpr const char* kDown = "\x1b[B";
inline constexpr const char* kRight = "\x1b[C";
inline constexpr const char* kLeft = "\x1b[D";
inline constexpr const char* kCtrlRight = "\x1b[1;5C";
inline constexpr const char* kCtrlLeft = "\x1b[1;5D";
inline constexpr const char* kHome = "\x1b[H";
inline constexpr const char* kEnd = "\x1b[F";
inline constexpr const char* kInsert = "\x1b[2~";
inline constexpr const char* kPgUp = "\x1b[5~";
inline constexpr const char* kPgDn = "\x1b[6~";
inline constexpr const char* kTab = "\t";
inline constexpr const char* kEnter = "\r";
inline constexpr const char* kBackspace = "\x7f";
inline constexpr const char* kInterrupt = "\x1c";  // Ctrl+backslash
}  // namespace xterm

// How the terminal answers one question the program asks, as an emulator
// does: at once or late, whole or split by a pause, or not at all.
struct Answer {
  std::string question;
  std::string reply;   // empty: no answer (where libvterm would give its own)
  int delayMs = 0;
  std::size_t splitAt = std::string::npos;  // the reply's first part, then a pause
  int pauseMs = 0;
};

struct PtyOptions {
  std::string folder;  // the working directory of the program
  std::string term = "xterm-256color";
  bool unsetTerm = false;
  std::string lang = "C.UTF-8";
  int rows = 25;
  int columns = 80;
  // The size the pseudo-terminal reports, where it differs from what is shown.
  int ptyRows = 0;
  int ptyColumns = 0;
  // Standard output on a pseudo-terminal of its own, whose other end the test
  // can close; standard input and error stay on the first.
  bool separateOutput = false;
  // Standard error on this descriptor of the test's in place of the terminal.
  int errorFd = -1;
  std::vector<std::string> arguments;
  // Runs the program from "sh -c" with this command, in which $0 is the program.
  std::string shellCommand;
  // More of the program's environment, as NAME=value.
  std::vector<std::string> environment;
  // Another program to run (the Windows build, another CPU's), what starts
  // it ("wine", "qemu-aarch64") and the starter's own arguments before it.
  std::string binary;
  std::string launcher;
  std::vector<std::string> launcherArguments;
  // The emulator's answers, in place of libvterm's own to those questions.
  std::vector<Answer> answers;
  // The 256-colour palette's cube read as Eterm draws it (levels 255/6
  // apart, the top one standing for the PC's 255), not as xterm does.
  bool etermCube = false;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyOptions& options);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  void Send(std::string_view bytes);
  // Reads output until the condition holds or the time runs out.
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
  bool WaitForText(int row, int column, std::string_view text, int timeoutMs = 10000);
  // Reads whatever comes within the time.
  void Settle(int quietMs = 150);
  // The exit status, or 128 + signal; -1 if it did not end in time.
  // Then reads what it wrote last, until output stops for quietMs.
  int WaitExit(int timeoutMs = 10000, int quietMs = 50);
  bool Exited() const { return exited_; }
  // Waits for the end without reading output (for a program that writes
  // none, or a terminal that has stopped reading), noticing it at once;
  // returns the status as WaitExit does (-1 when the time, if any, ran out).
  int AwaitExit(int timeoutMs = -1);
  // Waits until the program has stopped (SIGSTOP).
  bool WaitStopped(int timeoutMs = 5000);
  pid_t Pid() const { return child_; }

  void Resize(int rows, int columns);
  // Changes only the size the program is told, not what is shown.
  void ResizePty(int rows, int columns);
  void Signal(int signal);
  // To the program's whole process group: a shell that runs it, and it.
  void SignalGroup(int signal);
  // Sets the terminal's modes, as a shell does while the program is stopped.
  void SetModes(const termios& modes);
  // Sets or clears O_NONBLOCK on the terminal's file description, which the
  // program's standard input, output and error share with the test (as with
  // a shell), as another program on the terminal may; and whether it is set.
  void SetNonBlocking(bool nonBlocking);
  bool NonBlocking() const;
  // Shows bytes as if another program (the shell) had written them.
  void Show(std::string_view bytes);
  // Closes the other end of standard output (separateOutput), or of the
  // whole terminal.
  void CloseOutput();
  void CloseTerminal();
  // What arrived on the first pseudo-terminal while standard output had its own.
  const std::string& SideText() const { return side_; }

  // Every cell's character, colour and blink, to compare two moments.
  std::string Snapshot() const;

  // Cells, counted from 1. Text gives UTF-8; Colour the PC colour 0..15
  // (-3: a colour that is none of them; Background -1: the default).
  std::string Text(int row, int from, int to) const;
  std::string Row(int row) const { return Text(row, 1, columns_); }
  char32_t Glyph(int column, int row) const;
  int Colour(int column, int row) const;
  int Background(int column, int row) const;
  bool Blink(int column, int row) const;
  bool Reverse(int column, int row) const;
  bool Bold(int column, int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool CursorBlinks() const { return cursorBlink_; }
  bool AlternateScreen() const { return altScreen_; }

  // The terminal's modes as the program left them (valid after the end too).
  termios Modes() const;
  const termios& ModesAtStart() const { return startModes_; }
  std::size_t BytesReceived() const { return received_.size(); }
  const std::string& Received() const { return received_; }

 private:
  void Pump(int timeoutMs);
  void Answer(std::chrono::steady_clock::time_point now);

  struct Due {
    std::string bytes;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<keldoran::testing::Answer> answers_;
  std::vector<bool> asked_;
  std::vector<Due> due_;
  void Reap(bool wait);

  int master_ = -1;
  int slave_ = -1;
  int outMaster_ = -1;
  bool separate_ = false;
  int outSlave_ = -1;
  std::string side_;
  pid_t child_ = -1;
  bool exited_ = false;
  int status_ = -1;
  int columns_;
  bool etermCube_ = false;
  termios startModes_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string received_;

 public:  // set from libvterm's callbacks
  bool cursorVisible_ = true;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  // What libvterm answers the program, unless the emulator's table does.
  void FromVterm(const char* bytes, std::size_t length);
};

// Runs the program with no terminal: stdin from /dev/null, stdout and stderr
// captured. Returns the exit status.
struct Captured {
  int status = -1;
  std::string out;
  std::string err;
};
// The program is the test's own build, or what the command names (its first
// word looked for on PATH: "wine", then the exe and the starter's options).
Captured RunWithoutTerminal(const std::string& folder, const std::vector<std::string>& arguments = {},
                            const std::vector<std::string>& command = {});

}  // namespace keldoran::testing
