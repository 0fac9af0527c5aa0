// The file operations the save data needs, as a thin layer over the system
// calls, so that tests can make any one of them fail. Each returns 0 or the
// system's error number (or one of the program's own, kErrorNotRegularFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "failure/io_check.h"

namespace keldoran {

// Who may do what with a file: its permission bits, never setuid, setgid or
// sticky, its owner and group (-1 where the system keeps none), and its access
// list (ACL) as the system stores it, empty where it has none. Where it has
// one, the group's bits are those of the list's own entry for the file's
// group, as far as its mask lets them through, never the mask's; and the
// least rights (as far as the mask lets them through) that it gives any
// named user, any named group, and the mask itself (7 where there is none).
// On Windows, which keeps none of these, its attributes (read-only, hidden,
// system, archive) instead.
struct FileMode {
  unsigned bits = 0;
  std::int64_t owner = -1;
  std::int64_t group = -1;
  std::string access{};
  unsigned leastNamedUser = 7;
  unsigned leastNamedGroup = 7;
  unsigned mask = 7;
  unsigned attributes = 0;
};

// The permission bits a copy of a file with this mode may have where it
// cannot have the file's access list, or its group (sameGroup false): no
// class of the copy is granted more than the least the file grants anyone
// that class stands for. The owner's are the file's owner's; the group's
// are none in another group; those for others no more than the file's
// others', named users', named groups', mask's and, in another group, its
// group's.
unsigned BitsWithoutAccessList(const FileMode& mode, bool sameGroup);

// What the program can tell about a name, for advice on a failure there.
struct FileFacts {
  bool exists = false;
  bool folder = false;           // a folder in a file's place
  bool otherOwner = false;       // owned by another user than the one who runs the program
  bool readable = true;          // by the user who runs the program
  bool writable = true;
  bool immutable = false;        // the file system's immutable flag
  bool appendOnly = false;       // its append-only flag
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
  // One save at a time: exclusive advisory locks on the whole of an open
  // file, of every kind the system has (on Unix flock and a write lock of
  // fcntl, which other programs take), taken without waiting (*taken false,
  // none kept, while another holds one); where the file system refuses one
  // kind the other serves. Given back when the file is closed.
  virtual int TryLock(int fd, bool* taken) = 0;
  // Whether the name (through a symbolic link, too) still names the open
  // file: false once another file has been put in its place, or none is there.
  virtual int SameFile(int fd, const char* path, bool* same) = 0;
  // Whether the name leads through symbolic links to the other name (a
  // link to it, or to a link to it, or through it): a file renamed over the
  // other name would then replace the file the name leads to.
  virtual int LeadsTo(const char* path, const char* other, bool* leads) = 0;

  // For the backup. The mode of an open file.
  virtual int Permissions(int fd, FileMode* mode) = 0;
  // A new file beside the named one, for no one but its owner, that no other run can
  // open, remove or replace: one without a name where the system can make one
  // (*name empty; it is gone if it is closed before Link), else one under a
  // name of its own (the named one's, a dot and a random part).
  virtual int CreateTemporary(const char* beside, int* fd, std::string* name) = 0;
  // Gives a file made without a name one of its own beside the named one.
  virtual int Link(int fd, const char* beside, std::string* name) = 0;
  // Gives it the owner and group of the mode where the program may (as
  // root, or a group of the user's own); then the bits it may have without
  // the mode's access list (BitsWithoutAccessList, for the group it got),
  // checked once set (kErrorRightsNotKept where the file system keeps bits
  // that grant more); then the mode's access list, or none, where it got the
  // group (where the list cannot be set, those bits stand). On Windows SetBits gives the mode's
  // attributes.
  virtual int SetOwner(int fd, const FileMode& mode) = 0;
  virtual int SetBits(int fd, const FileMode& mode) = 0;
  virtual int SetAccess(int fd, const FileMode& mode) = 0;
  // The next range at or after from (below size) that holds data: holes in
  // a sparse file are skipped. *start is size where no data is left.
  virtual int NextData(int fd, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) = 0;
  // Copies a range between the same offsets of two files.
  virtual int Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) = 0;
  // Sets the length of a file (the holes at its end).
  virtual int SetSize(int fd, std::int64_t size) = 0;
  // Rename replaces and Remove removes a read-only file too.
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Remove(const char* path) = 0;
  virtual int SyncFolder(const char* path) = 0;
  // The names of a folder's entries ("." and ".." left out), to find a file
  // whose name differs only in case from the one asked for.
  virtual int List(const char* folder, std::vector<std::string>* names) = 0;
  // Where the system finds a file whatever the case of the name asked for
  // (Windows), the name of the file's entry as its folder holds it; false,
  // *name as it was, where the name that opens a file is its own or the
  // folder does not tell.
  virtual bool StoredName(const char* path, std::string* name) = 0;
  // Whether an error of Open says that no file has the name, or that the
  // file may not be opened so (its rights, or a medium that takes no writes).
  virtual bool NotFound(int error) const = 0;
  virtual bool AccessDenied(int error) const = 0;
  // Whether an error of TryLock says that the file system grants no lock at all.
  virtual bool LocksRefused(int error) const = 0;
  // For advice only, after a failure: what the name holds (*facts stays as it
  // is where the system cannot tell).
  virtual void Inspect(const char* path, FileFacts* facts) = 0;
};

// An open file that is closed, unchecked, if a failure leaves before Close.
// Every failure is reported as a call of the activity it was opened for, on
// the name it was opened under.
class OpenFile {
 public:
  OpenFile(FileOps& ops, std::string path, bool forWriting, Activity activity);
  // A game's file, as DOS finds it: under *name or, when no entry of the
  // folder has exactly that name, under the one entry that equals it ignoring
  // ASCII case; *name becomes the name opened, as the folder holds it where
  // the system matched the case itself. With several such entries nothing
  // is opened: the failure is the one of a missing file, with them.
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
  const std::string& path() const { return path_; }
  CallSite Site(Call call) const { return CallSite{activity_, call}; }
  // Fails the call of this file's activity unless error is 0.
  void Check(int error, Call call) const { CheckIo(error, Site(call), path_); }

 private:
  FileOps& ops_;
  Activity activity_;
  std::string path_;
  int fd_ = -1;
};

// Writes count bytes at the offset, as far as the file takes them; returns
// how many it took before a refusal (in *error, else 0) or a write that took none.
std::size_t WriteAll(FileOps& ops, int fd, const std::uint8_t* bytes, std::size_t count, std::int64_t offset,
                     int* error);

}  // namespace keldoran
