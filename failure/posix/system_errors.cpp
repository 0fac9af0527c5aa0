// The Unix side of the failure table: errno values onto the DOS codes.
#include <cerrno>
#include <cstring>
#include <string>

#include "failure/io_check.h"

namespace keldoran {

// The system's own words for its error number.
std::string SystemMessage(int error) { return std::strerror(error); }

int MapErrno(int error) {
  switch (error) {
    case kErrorNotRegularFile: return 5;
    case kErrorFileChanged: return kFileChangedCode;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOSPC:
    case EDQUOT: return kShortWriteCode;
    default: break;
  }
  // The report has three digits; an exit status has eight bits.
  if (error <= 0 || error > 255) return 255;
  return error;
}

}  // namespace keldoran
