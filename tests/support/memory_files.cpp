#include "tests/support/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace keldoran::testing {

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
  if (files.find(path) == files.end()) return ENOENT;
  *fd = next_++;
  open_[*fd] = path;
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
  return open_.erase(fd) != 0 ? 0 : EBADF;
}

int MemoryFiles::TryLock(int fd, bool* taken) {
  Note("lock", NameOf(fd));
  if (FileOf(fd) == nullptr) return EBADF;
  *taken = lockBusy == 0;
  if (lockBusy > 0) --lockBusy;
  return 0;
}

int MemoryFiles::Permissions(int fd, FileMode* mode) {
  Note("mode", NameOf(fd));
  if (FileOf(fd) == nullptr) return EBADF;
  *mode = FileMode{0644, -1, -1};
  return 0;
}

int MemoryFiles::Create(const char* path, int* fd) {
  if (files.find(path) != files.end()) {
    Note("create", path);
    return EEXIST;
  }
  files[path];
  *fd = next_++;
  open_[*fd] = path;
  Note("create", path);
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

int MemoryFiles::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
  Note("copy", NameOf(to));
  auto* source = FileOf(from);
  auto* target = FileOf(to);
  if (source == nullptr || target == nullptr || offset < 0) return EBADF;
  const auto at = static_cast<std::size_t>(offset);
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
  return 0;
}

int MemoryFiles::Remove(const char* path) {
  Note("remove", path);
  return files.erase(path) != 0 ? 0 : ENOENT;
}

int MemoryFiles::SyncFolder(const char* path) {
  Note("syncfolder", path);
  return 0;
}

int MemoryFiles::List(const char*, std::vector<std::string>* names) {
  for (const auto& file : files) names->push_back(file.first);
  return 0;
}

}  // namespace keldoran::testing
