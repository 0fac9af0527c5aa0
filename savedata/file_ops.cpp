#include "savedata/file_ops.h"

#include <algorithm>

namespace keldoran {
namespace {

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

unsigned BitsWithoutAccessList(const FileMode& mode, bool sameGroup) {
  const unsigned owner = mode.bits >> 6 & 7;
  const unsigned group = mode.bits >> 3 & 7;
  // Everyone the list names falls into the copy's others, or, where they
  // are in its group, into its group.
  const unsigned named = mode.leastNamedUser & mode.leastNamedGroup & mode.mask;
  unsigned others = mode.bits & 7 & named;
  if (!sameGroup) others &= group;  // the file's group falls into the copy's others
  const unsigned copyGroup = sameGroup ? group & mode.leastNamedUser : 0;
  return owner << 6 | copyGroup << 3 | others;
}

OpenFile::OpenFile(FileOps& ops, std::string path, bool forWriting, Activity activity)
    : ops_(ops), activity_(activity), path_(std::move(path)) {
  int fd = -1;
  Check(ops_.Open(path_.c_str(), forWriting, &fd), Call::kOpen);
  // Set only after Check has passed: a constructor that throws runs no destructor, so nothing may
  // be open by then.
  fd_ = fd;
}

OpenFile::OpenFile(FileOps& ops, std::string* name, bool forWriting, Activity activity)
    : ops_(ops), activity_(activity), path_(*name) {
  int fd = -1;
  int error = ops_.Open(name->c_str(), forWriting, &fd);
  if (ops_.NotFound(error)) {
    std::vector<std::string> entries;
    Check(ops_.List(".", &entries), Call::kList);
    std::vector<std::string> candidates;
    for (const std::string& entry : entries) {
      if (entry == *name) {
        candidates.clear();  // the name itself is there, only it cannot be opened
        break;
      }
      if (EqualIgnoringAsciiCase(entry, *name)) candidates.push_back(entry);
    }
    if (candidates.size() > 1) {
      std::sort(candidates.begin(), candidates.end());
      IoFailure failure{ReportCode(error), Site(Call::kOpen), error, candidates};
      failure.path = path_;
      throw failure;
    }
    if (candidates.size() == 1) {
      *name = candidates[0];
      path_ = *name;
      error = ops_.Open(name->c_str(), forWriting, &fd);
    }
  }
  Check(error, Call::kOpen);
  fd_ = fd;
  // The backup and the words take the name as the folder shows it.
  if (ops_.StoredName(name->c_str(), name)) path_ = *name;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ops_.Close(fd_);
}

std::int64_t OpenFile::Size() {
  std::int64_t size = 0;
  Check(ops_.Size(fd_, &size), Call::kSize);
  return size;
}

std::size_t OpenFile::Read(void* buffer, std::size_t count, std::int64_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t total = 0;
  while (total < count) {
    std::size_t got = 0;
    // If 584 bytes are wanted and 500 come, the next turn asks for 84 at offset + 500.
    Check(ops_.Read(fd_, bytes + total, count - total, offset + static_cast<std::int64_t>(total), &got), Call::kRead);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void OpenFile::Close() {
  int fd = fd_;
  // Cleared before the check, because a failed close throws and the destructor must not close the
  // same number again.
  fd_ = -1;
  Check(ops_.Close(fd), Call::kClose);
}

std::size_t WriteAll(FileOps& ops, int fd, const std::uint8_t* bytes, std::size_t count, std::int64_t offset,
                     int* error) {
  std::size_t written = 0;
  *error = 0;
  while (written < count) {
    std::size_t put = 0;
    *error = ops.Write(fd, bytes + written, count - written, offset + static_cast<std::int64_t>(written), &put);
    // Without the test for 0, a write that takes nothing would repeat for ever. It leaves *error
    // at 0, so the caller must also compare the returned number with count.
    if (*error != 0 || put == 0) break;
    written += put;
  }
  return written;
}

}  // namespace keldoran
