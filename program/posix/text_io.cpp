// The options' text on Unix: arguments and output in the locale's encoding,
// documents read as bytes from any file, pipe or terminal.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/platform.h"
#include "console/posix/stream_output.h"
#include "console/signals.h"
#include "program/party.h"
#include "program/platform.h"

namespace keldoran {

bool PcTextOfArgument(const char* argument, std::string* pc) {
  // Without UTF-8 the terminal's bytes are the PC's codes, as at the prompt.
  if (!LocaleUsesUtf8()) {
    *pc = argument;
    return true;
  }
  return PcTextFromUtf8(argument, pc);
}

bool OutputUsesUtf8() { return LocaleUsesUtf8(); }

bool WriteOutput(const std::string& text, std::string* why) {
  // A non-blocking output that falls behind is waited on, as a blocking one.
  std::size_t sent = 0;
  const int error = WriteWaiting(STDOUT_FILENO, text, &sent);
  if (error == EPIPE) {
    // The reader has gone (keldoran --show NAME | head): end as a shell's
    // tools end then, quietly, by the signal the handlers set aside.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
  CheckTermination();
  if (error != 0 || sent < text.size()) {
    *why = std::strerror(error != 0 ? error : EIO);
    return false;
  }
  return true;
}

bool ReadDocument(const std::string& file, std::size_t limit, std::string* text, std::string* why) {
  const bool standardInput = file == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  text->clear();
  text->reserve(limit + 1);  // read into its place, never copied as it grows
  char buffer[65536];
  bool ok = true;
  while (text->size() <= limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - text->size()));
    if (got < 0 && errno == EINTR) {
      CheckTermination();
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking input (another program left it so) is waited on.
      pollfd input{fd, POLLIN, 0};
      ::poll(&input, 1, 100);
      CheckTermination();
      continue;
    }
    if (got < 0) {
      *why = std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    text->append(buffer, static_cast<std::size_t>(got));
  }
  if (!standardInput) ::close(fd);
  return ok;
}

}  // namespace keldoran
