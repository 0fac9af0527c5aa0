#include "tests/e2e/pty_terminal.h"

#include "console/cp437.h"

#include <fcntl.h>
#include <poll.h>
#if defined(KELDORAN_HAVE_PTY_H)
#include <pty.h>  // Linux
#elif defined(KELDORAN_HAVE_UTIL_H)
#include <util.h>  // macOS, NetBSD, OpenBSD
#else
#include <libutil.h>  // FreeBSD
#endif
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace keldoran::testing {
namespace {

// ANSI counts red as 1 and blue as 4, the PC the other way round, so the table swaps those two
// bits; the bright bit (8) is kept. ANSI 9, bright red, gives 4 + 8 = 12.
int PcOfAnsi(int ansi) {
  static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7] + (ansi & 8);
}

// The PC colour a terminal shows for red, green and blue: the exact one, or
// -3 where the colour is none of the PC's sixteen, nor the nearest of them in
// the 256-colour palette.
int PcOfRgb(int red, int green, int blue) {
  static const int kPcRgb[16][3] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                                    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                                    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
  int best = -3;
  // The limit is on the summed squares, and 300 still passes because the comparison is strict.
  // Palette colour (175, 95, 0) is 25 + 100 = 125 away from (170, 85, 0) and gives 6; (95, 0, 0)
  // is near none and gives -3.
  int bestDistance = 3 * 10 * 10 + 1;  // the 256 palette's nearest is within 10 a component
  for (int pc = 0; pc < 16; ++pc) {
    int dr = red - kPcRgb[pc][0], dg = green - kPcRgb[pc][1], db = blue - kPcRgb[pc][2];
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = pc;
      bestDistance = distance;
    }
  }
  return best;
}

// A colour of a cell as the PC colour it stands for: ANSI's sixteen, the
// 256-colour palette's cube (xterm's, or Eterm's, whose levels 85, 170 and
// 212 stand for the PC's 0x55, 0xAA and 0xFF, 42 and 127 for none) and
// greys, or 24-bit.
int PcOfColour(const VTermColor& colour, bool bold, bool etermCube) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    int index = colour.indexed.idx;
    if (index < 16) return PcOfAnsi(index < 8 && bold ? index + 8 : index);
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    static const int kEtermLevels[6] = {0, 42, 85, 127, 170, 255};
    const int* levels = etermCube ? kEtermLevels : kLevels;
    if (index >= 232) return PcOfRgb(8 + 10 * (index - 232), 8 + 10 * (index - 232), 8 + 10 * (index - 232));
    index -= 16;
    return PcOfRgb(levels[index / 36], levels[index / 6 % 6], levels[index % 6]);
  }
  return PcOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The user pointer is the PtyTerminal given to vterm_screen_set_callbacks. libvterm counts from 0;
// CursorRow and CursorColumn add the 1.
int OnMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* t = static_cast<PtyTerminal*>(user);
  t->cursorRow_ = pos.row;
  t->cursorColumn_ = pos.col;
  t->cursorVisible_ = visible != 0;
  return 1;
}

int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* t = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) t->altScreen_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORBLINK) t->cursorBlink_ = value->boolean != 0;
  return 1;
}

// libvterm keeps a pointer to this table, so it must outlive the constructor. All terminals share
// it; the user pointer tells them apart.
VTermScreenCallbacks kCallbacks = {};

void OnOutput(const char* bytes, size_t length, void* user) {
  static_cast<PtyTerminal*>(user)->FromVterm(bytes, length);
}

}  // namespace

void PtyTerminal::FromVterm(const char* bytes, std::size_t length) {
  // Answers to the program's queries go back to it, but those the table gives.
  std::string_view said(bytes, length);
  for (const auto& answer : answers_) {
    // libvterm answers a mode's question with the mode's number: "?13$p" -> "?13;".
    const std::string& q = answer.question;
    if (q.size() > 3 && q.compare(q.size() - 2, 2, "$p") == 0 &&
        said.find(q.substr(0, q.size() - 2) + ";") != std::string_view::npos) {
      return;
    }
  }
  ssize_t ignored = write(master_, bytes, length);
  (void)ignored;
}

void PtyTerminal::Answer(std::chrono::steady_clock::time_point now) {
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    const auto& answer = answers_[i];
    if (asked_[i] || received_.find(answer.question) == std::string::npos) continue;
    asked_[i] = true;
    const std::size_t split = std::min(answer.splitAt, answer.reply.size());
    const auto first = now + std::chrono::milliseconds(answer.delayMs);
    if (split > 0) due_.push_back(Due{answer.reply.substr(0, split), first});
    if (split < answer.reply.size()) {
      due_.push_back(Due{answer.reply.substr(split), first + std::chrono::milliseconds(answer.pauseMs)});
    }
  }
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->at > now) {
      ++it;
      continue;
    }
    Send(it->bytes);
    it = due_.erase(it);
  }
}

PtyTerminal::PtyTerminal(const PtyOptions& options)
    : answers_(options.answers),
      asked_(options.answers.size(), false),
      columns_(options.columns),
      etermCube_(options.etermCube) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.ptyRows != 0 ? options.ptyRows : options.rows);
  size.ws_col = static_cast<unsigned short>(options.ptyColumns != 0 ? options.ptyColumns : options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  if (options.separateOutput && openpty(&outMaster_, &outSlave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave_, &startModes_);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 1);
  separate_ = options.separateOutput;
  vterm_output_set_callback(vterm_, OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  kCallbacks.movecursor = OnMoveCursor;
  kCallbacks.settermprop = OnSetTermProp;
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_input_write(vterm_, "\x1b[?12l", 6);  // a steady cursor, as xterm starts

  child_ = fork();
  if (child_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(outSlave_ >= 0 ? outSlave_ : slave_, 1);
    dup2(options.errorFd >= 0 ? options.errorFd : slave_, 2);
    if (options.errorFd > 2) close(options.errorFd);
    if (slave_ > 2) close(slave_);
    if (outSlave_ > 2) close(outSlave_);
    close(master_);
    if (outMaster_ >= 0) close(outMaster_);
    if (chdir(options.folder.c_str()) != 0) _exit(126);
    if (options.unsetTerm) {
      unsetenv("TERM");
    } else {
      setenv("TERM", options.term.c_str(), 1);
    }
    setenv("LANG", options.lang.c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    // The palette and the emulator come from TERM unless a test says otherwise.
    for (const char* name : {"COLORTERM", "COLORFGBG", "XTERM_VERSION", "MLTERM"}) unsetenv(name);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    for (const std::string& variable : options.environment) putenv(const_cast<char*>(variable.c_str()));
    if (!options.shellCommand.empty()) {
      execl("/bin/sh", "sh", "-c", options.shellCommand.c_str(), KELDORAN_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string binary = options.binary.empty() ? KELDORAN_BINARY : options.binary;
    std::vector<char*> argv;
    if (!options.launcher.empty()) argv.push_back(const_cast<char*>(options.launcher.c_str()));
    for (const std::string& argument : options.launcherArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(const_cast<char*>(options.launcher.empty() ? "keldoran" : binary.c_str()));
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (!options.launcher.empty()) {
      execvp(options.launcher.c_str(), argv.data());
    } else {
      execv(binary.c_str(), argv.data());
    }
    _exit(127);
  }
  if (outSlave_ >= 0) {
    close(outSlave_);
    outSlave_ = -1;
  }
}

PtyTerminal::~PtyTerminal() {
  // A child already reaped must not be signalled, as its pid may belong to another process by now.
  // SIGKILL also ends a stopped child, and waitpid leaves no zombie.
  if (!exited_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (outMaster_ >= 0) close(outMaster_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(master_, bytes.data(), bytes.size());
    // A failed write ends the call silently; the test notices when the effect it waits for does
    // not come.
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtyTerminal::Reap(bool wait) {
  if (exited_) return;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child runs, and nothing changes. Death by SIGKILL (9)
  // is stored as 137.
  if (waitpid(child_, &status, wait ? 0 : WNOHANG) == child_) {
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

void PtyTerminal::Pump(int timeoutMs) {
  // The screen comes from standard output's terminal; with its own, the
  // first one carries only what goes to standard error.
  const int screenFd = outMaster_ >= 0 || separate_ ? outMaster_ : master_;
  pollfd fds[2] = {{screenFd, POLLIN, 0}, {separate_ ? master_ : -1, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) > 0) {
    char buffer[4096];
    if (fds[0].fd >= 0 && (fds[0].revents & POLLIN)) {
      ssize_t got = read(fds[0].fd, buffer, sizeof buffer);
      if (got > 0) {
        received_.append(buffer, static_cast<std::size_t>(got));
        vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
      }
    }
    if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) {
      ssize_t got = read(fds[1].fd, buffer, sizeof buffer);
      if (got > 0) side_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  Answer(std::chrono::steady_clock::now());
  Reap(false);
}

void PtyTerminal::CloseOutput() {
  if (outMaster_ >= 0) close(outMaster_);
  outMaster_ = -1;
}

void PtyTerminal::CloseTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  separate_ = false;
}

std::string PtyTerminal::Snapshot() const {
  std::string all;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      AppendUtf8(all, Glyph(column, row));
      // Colour 0 becomes 'a' and 14 'o'; -3 becomes '^'. Backgrounds and the cursor are not
      // recorded, so changes there leave snapshots equal.
      all += static_cast<char>('a' + Colour(column, row));
      all += Blink(column, row) ? '*' : ' ';
    }
    all += '\n';
  }
  return all;
}

bool PtyTerminal::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so one that already holds succeeds without reading,
  // and the last Pump's output still counts.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Pump(10);
  }
  return true;
}

bool PtyTerminal::WaitForText(int row, int column, std::string_view text, int timeoutMs) {
  // The size is in bytes, so the text should be ASCII: "tavish" at column 13 compares columns 13
  // to 18.
  return WaitFor([&] { return Text(row, column, column + static_cast<int>(text.size()) - 1) == text; }, timeoutMs);
}

void PtyTerminal::Settle(int quietMs) {
  std::size_t before;
  // Each round lasts the full quiet time and another follows if bytes came, so there is no upper
  // limit while output continues. Text for side_ does not prolong it.
  do {
    before = received_.size();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(quietMs);
    while (std::chrono::steady_clock::now() < until) Pump(10);
  } while (received_.size() != before);
}

int PtyTerminal::WaitExit(int timeoutMs, int quietMs) {
  // The result can be ignored: a program that ends during Settle still has its status returned
  // below.
  WaitFor([&] { return exited_; }, timeoutMs);
  Settle(quietMs);  // whatever it wrote last
  return exited_ ? status_ : -1;
}

int PtyTerminal::AwaitExit(int timeoutMs) {
  if (timeoutMs < 0) {
    Reap(true);
    return status_;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (Reap(false); !exited_ && std::chrono::steady_clock::now() < deadline; Reap(false)) usleep(2000);
  return exited_ ? status_ : -1;
}

bool PtyTerminal::WaitStopped(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // WUNTRACED makes waitpid report stops, which Reap does not ask for.
    if (waitpid(child_, &status, WUNTRACED | WNOHANG) == child_ && WIFSTOPPED(status)) return true;
    usleep(2000);
  }
  return false;
}

void PtyTerminal::SetModes(const termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }

void PtyTerminal::SetNonBlocking(bool nonBlocking) {
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

bool PtyTerminal::NonBlocking() const { return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0; }

void PtyTerminal::Show(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

void PtyTerminal::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (outMaster_ >= 0) ioctl(outMaster_, TIOCSWINSZ, &size);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
  vterm_set_size(vterm_, rows, columns);
  // Row reads this many columns; ResizePty leaves it and the shown screen alone.
  columns_ = columns;
}

void PtyTerminal::ResizePty(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  if (outMaster_ >= 0) ioctl(outMaster_, TIOCSWINSZ, &size);
}

// Reaches the child process alone, which is the shell or the launcher if one was used.
void PtyTerminal::Signal(int signal) { kill(child_, signal); }

void PtyTerminal::SignalGroup(int signal) { kill(-child_, signal); }  // setsid made it the group's leader

std::string PtyTerminal::Text(int row, int from, int to) const {
  std::string text;
  for (int column = from; column <= to; ++column) {
    char32_t c = Glyph(column, row);
    // A cell never written holds 0 and reads as a space, so erased and untouched cells compare
    // equal.
    AppendUtf8(text, c == 0 ? U' ' : c);
  }
  return text;
}

char32_t PtyTerminal::Glyph(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0];
}

int PtyTerminal::Colour(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return 7;
  return PcOfColour(cell.fg, cell.attrs.bold != 0, etermCube_);
}

int PtyTerminal::Background(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return -1;
  return PcOfColour(cell.bg, false, etermCube_);
}

bool PtyTerminal::Blink(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink != 0;
}

bool PtyTerminal::Reverse(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.reverse != 0;
}

bool PtyTerminal::Bold(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.bold != 0;
}

int PtyTerminal::CursorColumn() const { return cursorColumn_ + 1; }
int PtyTerminal::CursorRow() const { return cursorRow_ + 1; }

termios PtyTerminal::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

Captured RunWithoutTerminal(const std::string& folder, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& command) {
  int outPipe[2];
  int errPipe[2];
  Captured result;
  if (pipe(outPipe) != 0) return result;
  if (pipe(errPipe) != 0) return result;
  std::vector<char*> argv{const_cast<char*>("keldoran")};
  if (!command.empty()) argv.clear();
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal either
    if (!command.empty()) {
      execvp(argv[0], argv.data());
    } else {
      execv(KELDORAN_BINARY, argv.data());
    }
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  int status = 0;
  bool ended = false;
  // Until both pipes close, or the program has ended and nothing more comes
  // (a process it started, as wine starts its server, may hold them open),
  // or nothing comes for ten seconds.
  for (int quietMs = 0; open > 0 && quietMs < 10000;) {
    const int ready = poll(fds, 2, 50);
    quietMs = ready > 0 ? 0 : quietMs + 50;
    for (int i = 0; ready > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[512];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
    if (ready <= 0 && ended) break;
    ended = ended || waitpid(child, &status, WNOHANG) == child;
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (!ended) waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace keldoran::testing
