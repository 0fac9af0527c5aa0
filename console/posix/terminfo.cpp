#include "console/posix/terminfo.h"

// Only the terminfo layer of the curses library.
#include <curses.h>
#include <term.h>

#include <cstdint>

namespace keldoran {
namespace {

// Where the library has tiparm, the capability's parameters as they are.
#if defined(KELDORAN_HAVE_TIPARM)
template <typename... Args>
std::string Filled(const char* capability, Args... args) {
  const char* filled = tiparm(Unpadded(capability).c_str(), args...);
  return filled != nullptr ? filled : "";
}
#else
// Where the library has only the older call: nine long parameters.
long AsParameter(int value) { return value; }
long AsParameter(const char* value) { return static_cast<long>(reinterpret_cast<std::intptr_t>(value)); }
template <typename... Args>
std::string Filled(const char* capability, Args... args) {
  long p[9] = {AsParameter(args)...};
  std::string unpadded = Unpadded(capability);
  const char* filled = tparm(unpadded.data(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  return filled != nullptr ? filled : "";
}
#endif

}  // namespace

const char* TerminfoString(const char* capability) {
  char* value = tigetstr(const_cast<char*>(capability));
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Removed from the capability itself, before any parameter is filled in: a
// parameter's own bytes ("$" as a cursor address) must not be taken for one.
std::string Unpadded(const char* capability) {
  std::string out;
  for (const char* at = capability; *at != '\0'; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = at + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
      if (*end == '>' && end > at + 2) {
        at = end;
        continue;
      }
    }
    out.push_back(*at);
  }
  return out;
}

std::string Parameters(const char* capability, int first) { return Filled(capability, first); }
std::string Parameters(const char* capability, int first, int second) { return Filled(capability, first, second); }
std::string Parameters(const char* capability, const char* text) { return Filled(capability, text); }

void Append(std::string& out, const char* capability) {
  if (capability != nullptr) out += Unpadded(capability);
}

}  // namespace keldoran
