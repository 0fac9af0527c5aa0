// The file operations the save data needs, as a thin layer over the system
// calls, so that tests can make any one of them fail. Each returns 0 or an
// errno value (or one of the program's own, kErrorNotRegularFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure/io_check.h"

namespace keldoran {

// Who may do what with a file: its permission bits, never setuid, setgid or
// sticky, and its owner and group (-1 where the system keeps none).
struct FileMode {
  unsigned bits = 0;
  std::int64_t owner = -1;
  std::int64_t group = -1;
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Opens an existing regular file; anything else (a folder, a FIFO, a
  // device, a socket) is refused without waiting on it.
  virtual int Open(const char* path, bool forWriting, int* fd) = 0;
  virtual int Size(int fd, std::int64_t* size) = 0;
  virtual int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) = 0;
  virtual int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // One save at a time: an exclusive advisory lock on an open file, taken
  // without waiting (*taken false while another holds it), given back when
  // the file is closed.
  virtual int TryLock(int fd, bool* taken) = 0;
  // For the backup: the mode of an open file; a new file, created where none
  // is (never through a symbolic link), that only its owner may read; giving
  // it the save's owner and group where the program may (as root, or a group
  // of the user's own), then the save's permission bits (the group's only
  // where it got the save's group); copying a range between the same offsets
  // of two files; renaming over; removing; syncing a folder.
  virtual int Permissions(int fd, FileMode* mode) = 0;
  virtual int Create(const char* path, int* fd) = 0;
  virtual int SetOwner(int fd, const FileMode& mode) = 0;
  virtual int SetBits(int fd, const FileMode& mode) = 0;
  virtual int Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Remove(const char* path) = 0;
  virtual int SyncFolder(const char* path) = 0;
  // The names of a folder's entries ("." and ".." left out), to find a file
  // whose name differs only in case from the one asked for.
  virtual int List(const char* folder, std::vector<std::string>* names) = 0;

  // The names the game's files were found under in this run (see OpenFile).
  FoundNames found;
};

// The real thing: stat, open, fstat, pread, pwrite, fsync, close, flock,
// fchown, fchmod, copy_file_range, rename, unlink, readdir. A call that a signal cuts short is made
// again, unless the signal asks the program to end.
class SystemFileOps final : public FileOps {
 public:
  int Open(const char* path, bool forWriting, int* fd) override;
  int Size(int fd, std::int64_t* size) override;
  int Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) override;
  int Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int TryLock(int fd, bool* taken) override;
  int Permissions(int fd, FileMode* mode) override;
  int Create(const char* path, int* fd) override;
  int SetOwner(int fd, const FileMode& mode) override;
  int SetBits(int fd, const FileMode& mode) override;
  int Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) override;
  int Rename(const char* from, const char* to) override;
  int Remove(const char* path) override;
  int SyncFolder(const char* path) override;
  int List(const char* folder, std::vector<std::string>* names) override;
};

// An open file that is closed, unchecked, if a failure leaves before Close.
// Every failure is reported as a call of the activity it was opened for.
class OpenFile {
 public:
  OpenFile(FileOps& ops, const char* path, bool forWriting, Activity activity);
  // A game's file, as DOS finds it: under *name or, when no entry of the
  // folder has exactly that name, under the one entry that equals it ignoring
  // ASCII case; *name becomes the name opened. With several such entries
  // nothing is opened: the failure is the one of a missing file, with them.
  OpenFile(FileOps& ops, std::string* name, bool forWriting, Activity activity);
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
