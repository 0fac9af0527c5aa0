// Writes to an output descriptor that may be non-blocking: the terminal's
// file description is the shell's too, and other programs sometimes leave it
// so. Kept apart from the terminal backend, as the words at the end use it too.
#pragma once

#include <cstddef>
#include <string_view>

namespace keldoran {

// Writes what is left of the bytes from *sent on, which counts what went.
// Where the descriptor takes no more for now (EAGAIN), it waits for it, as a
// blocking write would; once the program is asked to end, the rest gets a
// moment at most, and what did not go by then is dropped. Returns 0, or the
// errno of a failed write.
int WriteWaiting(int fd, std::string_view bytes, std::size_t* sent);

}  // namespace keldoran
