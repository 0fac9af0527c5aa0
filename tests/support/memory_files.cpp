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

int MemoryFiles::Open(const char* path, bool, int* fd) {
  if (files.find(path) == files.end()) return ENOENT;
  *fd = next_++;
  open_[*fd] = path;
  return 0;
}

int MemoryFiles::Size(int fd, std::int64_t* size) {
  auto* file = FileOf(fd);
  if (file == nullptr) return EBADF;
  *size = static_cast<std::int64_t>(file->size());
  return 0;
}

int MemoryFiles::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  auto* file = FileOf(fd);
  if (file == nullptr || offset < 0) return EBADF;
  const auto at = static_cast<std::size_t>(offset);
  *got = at >= file->size() ? 0 : std::min(count, file->size() - at);
  if (*got != 0) std::memcpy(buffer, file->data() + at, *got);
  return 0;
}

int MemoryFiles::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  auto* file = FileOf(fd);
  if (file == nullptr || offset < 0) return EBADF;
  const auto at = static_cast<std::size_t>(offset);
  if (file->size() < at + count) file->resize(at + count);
  if (count != 0) std::memcpy(file->data() + at, buffer, count);
  *put = count;
  return 0;
}

int MemoryFiles::Sync(int fd) { return FileOf(fd) != nullptr ? 0 : EBADF; }

int MemoryFiles::Close(int fd) { return open_.erase(fd) != 0 ? 0 : EBADF; }

int MemoryFiles::Permissions(int fd, unsigned* bits) {
  if (FileOf(fd) == nullptr) return EBADF;
  *bits = 0644;
  return 0;
}

int MemoryFiles::Create(const char* path, unsigned, int* fd) {
  if (files.find(path) != files.end()) return EEXIST;
  files[path];
  return Open(path, true, fd);
}

int MemoryFiles::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
  auto* source = FileOf(from);
  if (source == nullptr) return EBADF;
  std::vector<std::uint8_t> bytes(count);
  std::size_t got = 0;
  if (int error = Read(from, bytes.data(), count, offset, &got); error != 0) return error;
  return Write(to, bytes.data(), got, offset, copied);
}

int MemoryFiles::Rename(const char* from, const char* to) {
  auto file = files.find(from);
  if (file == files.end()) return ENOENT;
  std::vector<std::uint8_t> bytes = std::move(file->second);
  files.erase(file);
  files[to] = std::move(bytes);
  return 0;
}

int MemoryFiles::Remove(const char* path) { return files.erase(path) != 0 ? 0 : ENOENT; }

int MemoryFiles::SyncFolder(const char*) { return 0; }

int MemoryFiles::List(const char*, std::vector<std::string>* names) {
  for (const auto& file : files) names->push_back(file.first);
  return 0;
}

}  // namespace keldoran::testing
