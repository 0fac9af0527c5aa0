// What the save data needs of the platform it runs on, in one place:
// savedata/posix/ provides it for Unix, savedata/windows/ for Windows. A port
// to another system provides these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "savedata/file_ops.h"

namespace keldoran {

// The file operations of the system (file_ops.cpp).
// A call that a signal cuts short is made again, unless the signal asks the
// program to end.
class SystemFileOps final : public FileOps {
 public:
  int Open(const char* path, bool forWriting, int* fd) override;
  int Size(int fd, std::int64_t* size) override;
  int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int TryLock(int fd, bool* taken) override;
  int SameFile(int fd, const char* path, bool* same) override;
  int LeadsTo(const char* path, const char* other, bool* leads) override;
  int Permissions(int fd, FileMode* mode) override;
  int CreateTemporary(const char* beside, int* fd, std::string* name) override;
  int Link(int fd, const char* beside, std::string* name) override;
  int SetOwner(int fd, const FileMode& mode) override;
  int SetBits(int fd, const FileMode& mode) override;
  int SetAccess(int fd, const FileMode& mode) override;
  int NextData(int fd, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) override;
  int Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) override;
  int SetSize(int fd, std::int64_t size) override;
  int Rename(const char* from, const char* to) override;
  int Remove(const char* path) override;
  int SyncFolder(const char* path) override;
  int List(const char* folder, std::vector<std::string>* names) override;
  bool StoredName(const char* path, std::string* name) override;
  bool NotFound(int error) const override;
  bool AccessDenied(int error) const override;
  bool LocksRefused(int error) const override;
  void Inspect(const char* path, FileFacts* facts) override;

 private:
  // Once the kernel has refused to copy between two files, the rest of the
  // run copies by reads and writes without asking it again.
  bool readWriteCopy_ = false;
};

// The size the search asks for, chosen by timing the search through the real
// program: one huge page of 2 MiB.
constexpr std::size_t kSearchBufferSize = 2 * 1024 * 1024;

// The one buffer that the name search reads the save file into (search_buffer.cpp).
class SearchBuffer {
 public:
  // A buffer of the size asked for; for kSearchBufferSize, one huge page
  // where the system grants them (its setting read through the file seam),
  // else a smaller one that stays in the processor's cache. Always aligned
  // to a page: the kernel copies into it several times faster.
  SearchBuffer(FileOps& files, std::size_t wanted);
  ~SearchBuffer();
  SearchBuffer(const SearchBuffer&) = delete;
  SearchBuffer& operator=(const SearchBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;  // a huge page, given back as a mapping
};

}  // namespace keldoran
