#include "tests/support/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keldoran::testing {

// Null both for a descriptor that is not open and for one whose file has been removed since;
// callers turn either into EBADF.
std::vector<std::uint8_t>* MemoryFiles::FileOf(int fd) {
  auto name = open_.find(fd);
  if (name == open_.end()) return nullptr;
  auto file = files.find(name->second);
  return file == files.end() ? nullptr : &file->second;
}

std::string MemoryFiles::NameOf(int fd) const {
  auto name = open_.find(fd);
  return name == open_.end() ? std::string("?") : name->second;
}

void MemoryFiles::Note(const char* call, const std::string& file) {
  if (log != nullptr) log->push_back(std::string(call) + " " + file);
}

int MemoryFiles::Open(const char* path, bool, int* fd) {
  Note("open", path);
  // A missing file is an error even when it is opened for writing; nothing is created here.
  if (files.find(path) == files.end()) return ENOENT;
  *fd = next_++;
  open_[*fd] = path;
  // Identities come from the same counter as descriptors: the first open gets descriptor 3 and
  // identity 4. The identity is copied for the descriptor at this moment, so a later change of the
  // path's identity shows up in SameFile.
  if (identity_.find(path) == identity_.end()) identity_[path] = next_++;
  openIdentity_[*fd] = identity_[path];
  return 0;
}

int MemoryFiles::Size(int fd, std::int64_t* size) {
  Note("size", NameOf(fd));
  auto* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  *size = static_cast<std::int64_t>(file->size());
  return 0;
}

int MemoryFiles::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  Note("read", NameOf(fd));
  auto* file = FileOf(fd);
  if (file == nullptr || offset < 0) return EBADF;
  // Reading at or past the end succeeds with 0 bytes. In a file of 10 bytes, a read of 5 at offset
  // 8 gets 2.
  const auto at = static_cast<std::size_t>(offset);
  *got = at >= file->size() ? 0 : std::min(count, file->size() - at);
  if (*got != 0) std::memcpy(buffer, file->data() + at, *got);
  return 0;
}

int MemoryFiles::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  Note("write", NameOf(fd));
  auto* file = FileOf(fd);
  if (file == nullptr || offset < 0) return EBADF;
  const auto at = static_cast<std::size_t>(offset);
  // A write past the end fills the gap with zeros: 2 bytes at offset 10 of a 4-byte file make it
  // 12 long, with bytes 4 to 9 zero.
  if (file->size() < at + count) file->resize(at + count);
  if (count != 0) std::memcpy(file->data() + at, buffer, count);
  *put = count;
  return 0;
}

int MemoryFiles::Sync(int fd) {
  Note("sync", NameOf(fd));
  return FileOf(fd) != nullptr ? 0 : EBADF;
}

int MemoryFiles::Close(int fd) {
  Note("close", NameOf(fd));
  // Asks only the table of descriptors, so a descriptor whose file was removed can still be
  // closed.
  return open_.erase(fd) != 0 ? 0 : EBADF;
}

int MemoryFiles::TryLock(int fd, bool* taken) {
  Note("lock", NameOf(fd));
  if (FileOf(fd) == nullptr) return EBADF;
  *taken = lockBusy == 0;
  // A busy lock is no error, only taken = false. With lockBusy = 2, two attempts find it busy and
  // the third takes it.
  if (lockBusy > 0) --lockBusy;
  return 0;
}

int MemoryFiles::SameFile(int fd, const char* path, bool* same) {
  Note("same", NameOf(fd));
  if (FileOf(fd) == nullptr) return EBADF;
  const auto named = identity_.find(path);
  *same = files.find(path) != files.end() && named != identity_.end() && named->second == openIdentity_[fd];
  return 0;
}

int MemoryFiles::LeadsTo(const char* path, const char*, bool* leads) {
  Note("links", path);
  *leads = false;
  return 0;
}

int MemoryFiles::Permissions(int fd, FileMode* mode) {
  Note("mode", NameOf(fd));
  if (FileOf(fd) == nullptr) return EBADF;
  *mode = FileMode{0644, -1, -1};
  return 0;
}

int MemoryFiles::CreateTemporary(const char*, int* fd, std::string* name) {
  *fd = next_++;
  // The descriptor in the made-up name keeps two such files apart. The caller gets an empty name,
  // since there is no path to use until Link gives one.
  const std::string hidden = "(no name " + std::to_string(*fd) + ")";
  files[hidden];
  open_[*fd] = hidden;
  name->clear();
  Note("create", hidden);
  return 0;
}

int MemoryFiles::Link(int fd, const char* beside, std::string* name) {
  Note("link", NameOf(fd));
  auto* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  *name = std::string(beside) + "." + std::to_string(fd);
  // The bytes move to the new key before the old one is erased, and inserting into a std::map
  // leaves the pointer valid. The descriptor's name changes last, because the erase still needs
  // the old one.
  files[*name] = std::move(*file);
  files.erase(open_[fd]);
  open_[fd] = *name;
  return 0;
}

int MemoryFiles::SetOwner(int fd, const FileMode&) {
  Note("chown", NameOf(fd));
  return FileOf(fd) != nullptr ? 0 : EBADF;
}

int MemoryFiles::SetBits(int fd, const FileMode&) {
  Note("chmod", NameOf(fd));
  return FileOf(fd) != nullptr ? 0 : EBADF;
}

int MemoryFiles::SetAccess(int fd, const FileMode&) {
  Note("access", NameOf(fd));
  return FileOf(fd) != nullptr ? 0 : EBADF;
}

int MemoryFiles::NextData(int fd, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) {
  Note("extents", NameOf(fd));
  // The rest of the file is reported as one stretch of data, without holes. From = size gives an
  // empty stretch.
  if (FileOf(fd) == nullptr) return EBADF;
  *start = std::min(from, size);
  *end = size;
  return 0;
}

int MemoryFiles::SetSize(int fd, std::int64_t size) {
  Note("setsize", NameOf(fd));
  auto* file = FileOf(fd);
  if (file == nullptr || size < 0) return EBADF;
  file->resize(static_cast<std::size_t>(size));
  return 0;
}

int MemoryFiles::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
  Note("copy", NameOf(to));
  auto* source = FileOf(from);
  auto* target = FileOf(to);
  if (source == nullptr || target == nullptr || offset < 0) return EBADF;
  const auto at = static_cast<std::size_t>(offset);
  // Cut to what the source holds past the offset, so copying beyond its end succeeds with 0 bytes
  // and does not lengthen the target.
  const std::size_t got = at >= source->size() ? 0 : std::min(count, source->size() - at);
  if (target->size() < at + got) target->resize(at + got);
  if (got != 0) std::memcpy(target->data() + at, source->data() + at, got);
  *copied = got;
  return 0;
}

int MemoryFiles::Rename(const char* from, const char* to) {
  Note("rename", std::string(from) + " " + to);
  auto file = files.find(from);
  if (file == files.end()) return ENOENT;
  std::vector<std::uint8_t> bytes = std::move(file->second);
  files.erase(file);
  files[to] = std::move(bytes);
  // The file keeps its identity under its new name; one open under the
  // name it replaced is no longer what that name names.
  const auto known = identity_.find(from);
  // A file made by CreateTemporary has no identity yet and gets a new one here. Say a path was
  // opened as descriptor 3 with identity 4; after a temporary file is renamed over it, the path
  // has another number, and SameFile on descriptor 3 says no.
  identity_[to] = known != identity_.end() ? known->second : next_++;
  identity_.erase(from);
  for (auto& [fd, name] : open_) {
    if (name == from) name = to;
  }
  return 0;
}

int MemoryFiles::Remove(const char* path) {
  Note("remove", path);
  // Descriptors open on the file stay in the table, but calls that need its bytes then return
  // EBADF.
  return files.erase(path) != 0 ? 0 : ENOENT;
}

int MemoryFiles::SyncFolder(const char* path) {
  Note("syncfolder", path);
  return 0;
}

int MemoryFiles::List(const char*, std::vector<std::string>* names) {
  // The folder is ignored: names of all files are appended in sorted order, including those made
  // by CreateTemporary and not linked yet.
  for (const auto& file : files) names->push_back(file.first);
  return 0;
}

bool MemoryFiles::NotFound(int error) const { return error == ENOENT; }

}  // namespace keldoran::testing
