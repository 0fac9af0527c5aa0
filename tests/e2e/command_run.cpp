#include "tests/e2e/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace keldoran::testing {

CommandRun::CommandRun(const CommandOptions& options) : input_(options.input) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const std::string& setting : options.environment) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
    if (setting.size() > name.size()) environment.push_back(setting);
  }
  std::vector<std::string> words;
  if (!options.launcher.empty()) words.push_back(options.launcher);
  words.push_back(!options.binary.empty() ? options.binary : std::string(KELDORAN_BINARY));
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  child_ = fork();
  if (child_ == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (chdir(options.folder.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (options.launcher.empty()) {
      execve(argv[0], argv.data(), envp.data());
    } else {
      environ = envp.data();
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  fcntl(in_, F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // a program that leaves its input unread
}

CommandRun::~CommandRun() {
  if (!finished_ && child_ > 0) {
    kill(child_, SIGKILL);
    Finish(5000);
  }
}

Captured CommandRun::Finish(int timeoutMs) {
  finished_ = true;
  Captured result;
  if (child_ <= 0) return result;
  std::size_t sent = 0;
  if (input_.empty()) close(in_), in_ = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out_ >= 0 || err_ >= 0) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {in_, POLLOUT, 0}};
    if (poll(fds, 3, left) <= 0) continue;
    if (in_ >= 0 && fds[2].revents != 0) {
      const ssize_t put = write(in_, input_.data() + sent, input_.size() - sent);
      if (put > 0) sent += static_cast<std::size_t>(put);
      if (put < 0 || sent == input_.size()) close(in_), in_ = -1;
    }
    std::string* sinks[2] = {&result.out, &result.err};
    int* fdsOwned[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
      if (*fdsOwned[i] < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(*fdsOwned[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(*fdsOwned[i]);
        *fdsOwned[i] = -1;
      }
    }
  }
  for (int* fd : {&in_, &out_, &err_}) {
    if (*fd >= 0) close(*fd), *fd = -1;
  }
  int status = 0;
  pid_t done = 0;
  while (std::chrono::steady_clock::now() < end && (done = waitpid(child_, &status, WNOHANG)) == 0) usleep(1000);
  if (done != child_) {
    kill(child_, SIGKILL);
    waitpid(child_, &status, 0);
    result.status = -1;
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string KeldoranBinary() { return KELDORAN_BINARY; }

Captured RunCommand(const CommandOptions& options, int timeoutMs) {
  CommandRun run(options);
  return run.Finish(timeoutMs);
}

}  // namespace keldoran::testing
