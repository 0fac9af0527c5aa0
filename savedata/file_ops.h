// The file operations the save data needs, as a thin layer over the system
// calls, so that tests can make any one of them fail. Each returns 0 or an
// errno value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/io_check.h"

namespace keldoran {

class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual int Open(const char* path, bool forWriting, int* fd) = 0;
  virtual int Size(int fd, std::int64_t* size) = 0;
  virtual int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) = 0;
  virtual int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
};

// The real thing: open, fstat, pread, pwrite, fsync, close.
class SystemFileOps final : public FileOps {
 public:
  int Open(const char* path, bool forWriting, int* fd) override;
  int Size(int fd, std::int64_t* size) override;
  int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) override;
  int Sync(int fd) override;
  int Close(int fd) override;
};

// An open file that is closed, unchecked, if a failure leaves before Close.
// Every failure is reported as a call of the activity it was opened for.
class OpenFile {
 public:
  OpenFile(FileOps& ops, const char* path, bool forWriting, Activity activity);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::int64_t Size();
  // Reads until count bytes or the end of the file; returns how many came.
  std::size_t Read(void* buffer, std::size_t count, std::int64_t offset);
  void Close();
  FileOps& ops() { return ops_; }
  int fd() const { return fd_; }
  CallSite Site(Call call) const { return CallSite{activity_, call}; }

 private:
  FileOps& ops_;
  Activity activity_;
  int fd_ = -1;
};

}  // namespace keldoran
