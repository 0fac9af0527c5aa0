// File operations on files held in memory, for the fuzzers: fast, and no
// disk in between. Can also keep a log of its calls, and stand for another
// run that holds the save file's lock.
#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "savedata/file_ops.h"

namespace keldoran::testing {

class MemoryFiles final : public FileOps {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  // One line per call, "call file" (or "call" where no file is named), when set.
  std::vector<std::string>* log = nullptr;
  // Lock attempts that find the lock taken by another run, before one succeeds.
  int lockBusy = 0;

  int Open(const char* path, bool forWriting, int* fd) override;
  int Size(int fd, std::int64_t* size) override;
  int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int TryLock(int fd, bool* taken) override;
  int SameFile(int fd, const char* path, bool* same) override;
  // No file here is a symbolic link.
  int LeadsTo(const char* path, const char* other, bool* leads) override;
  int Permissions(int fd, FileMode* mode) override;
  // A file without a name, as the system makes one where it can.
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
  bool StoredName(const char*, std::string*) override { return false; }
  bool NotFound(int error) const override;
  bool AccessDenied(int error) const override { return error == EACCES; }
  bool LocksRefused(int error) const override { return error == ENOLCK; }
  void Inspect(const char* path, FileFacts* facts) override { facts->exists = files.count(path) != 0; }

  std::size_t openFiles() const { return open_.size(); }

 private:
  std::vector<std::uint8_t>* FileOf(int fd);
  void Note(const char* call, const std::string& file);
  std::string NameOf(int fd) const;
  std::map<int, std::string> open_;
  // A file's identity: a new one for each file renamed into a name.
  std::map<std::string, int> identity_;
  std::map<int, int> openIdentity_;
  int next_ = 3;
};

}  // namespace keldoran::testing
