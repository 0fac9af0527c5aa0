// File operations on files held in memory, for the fuzzers: fast, and no
// disk in between.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "savedata/file_ops.h"

namespace keldoran::testing {

class MemoryFiles final : public FileOps {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  int Open(const char* path, bool forWriting, int* fd) override;
  int Size(int fd, std::int64_t* size) override;
  int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Permissions(int fd, unsigned* bits) override;
  int Create(const char* path, unsigned bits, int* fd) override;
  int Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) override;
  int Rename(const char* from, const char* to) override;
  int Remove(const char* path) override;
  int SyncFolder(const char* path) override;
  int List(const char* folder, std::vector<std::string>* names) override;

  std::size_t openFiles() const { return open_.size(); }

 private:
  std::vector<std::uint8_t>* FileOf(int fd);
  std::map<int, std::string> open_;
  int next_ = 3;
};

}  // namespace keldoran::testing
