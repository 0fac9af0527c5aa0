#include "console/posix/stream_output.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "console/platform.h"
#include "console/signals.h"

namespace keldoran {
namespace {

// Once the program is asked to end, how long a descriptor that takes no
// output may hold up the bytes of one write: the end must come whatever it does.
constexpr int kLastBytesMs = 200;
// The longest wait for a full descriptor before the flags are looked at
// again: a request to end that came just before the wait began.
constexpr int kWaitSliceMs = 100;

// Waits up to the time for the descriptor to take output: 1 when it would, 0
// when the time ran out, -1 with errno. select, not poll, which some systems
// refuse for terminals.
int WaitForOutput(int fd, int timeoutMs) {
  fd_set output;
  FD_ZERO(&output);
  FD_SET(fd, &output);
  timeval wait{timeoutMs / 1000, static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  int ready = select(fd + 1, nullptr, &output, nullptr, &wait);
  return ready > 0 ? 1 : ready;
}

// Writes what is left of the bytes without blocking, for the time at most.
// The file description may be the shell's too: its flags are put back as
// they were.
void WriteWithin(int fd, std::string_view bytes, std::size_t* sent, int timeoutMs) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (*sent < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + *sent, bytes.size() - *sent);
    if (put > 0) {
      *sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || WaitForOutput(fd, static_cast<int>(left.count())) == 0) break;
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
}

}  // namespace

int WriteWaiting(int fd, std::string_view bytes, std::size_t* sent) {
  while (*sent < bytes.size()) {
    // Asked to end, the program no longer waits for a descriptor that takes nothing.
    if (TerminationSignal() != 0) {
      WriteWithin(fd, bytes, sent, kLastBytesMs);
      return 0;
    }
    ssize_t put = write(fd, bytes.data() + *sent, bytes.size() - *sent);
    if (put > 0) {
      *sent += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor that is full for now: waited on, in
      // slices, each after a look at the flags.
      if (WaitForOutput(fd, kWaitSliceMs) < 0 && errno != EINTR) return errno;
      continue;
    }
    return put < 0 ? errno : EIO;
  }
  return 0;
}

bool WriteToStream(std::FILE* stream, std::string_view text) {
  std::fflush(stream);  // what it buffered goes first
  std::size_t sent = 0;
  return WriteWaiting(fileno(stream), text, &sent) == 0 && sent == text.size();
}

}  // namespace keldoran
