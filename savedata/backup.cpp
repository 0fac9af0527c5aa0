#include "savedata/backup.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "console/signals.h"
#include "savedata/save_file.h"

namespace keldoran {
namespace {

// A long copy still ends promptly when the program is asked to end.
constexpr std::size_t kCopyChunk = 8 * 1024 * 1024;

constexpr CallSite Site(Call call) { return CallSite{Activity::kBackup, call}; }

// The temporary file, removed unless it became the backup.
class TemporaryFile {
 public:
  // Only under the save's lock: no other run is writing a copy now, so one
  // found here was left by a run that was killed during its copy.
  explicit TemporaryFile(FileOps& files) : files_(files), name_(files.found.BackupTemporary()) {
    if (int error = files_.Remove(name_.c_str()); error != 0 && error != ENOENT) FailIo(error, Site(Call::kRemove));
    CheckIo(files_.Create(name_.c_str(), &fd_), Site(Call::kCreate));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) files_.Close(fd_);
    if (!renamed_) files_.Remove(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  void SyncAndClose() {
    CheckIo(files_.Sync(fd_), Site(Call::kSync));
    int fd = fd_;
    fd_ = -1;
    CheckIo(files_.Close(fd), Site(Call::kClose));
  }
  void RenameTo(const char* name) {
    CheckIo(files_.Rename(name_.c_str(), name), Site(Call::kRename));
    renamed_ = true;
  }

 private:
  FileOps& files_;
  const std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void MakeBackup(FileOps& files) {
  OpenFile save(files, files.found.saveFile.c_str(), false, Activity::kBackupRead);
  const std::int64_t size = save.Size();
  FileMode mode;
  CheckIo(files.Permissions(save.fd(), &mode), save.Site(Call::kSize));

  // Created for its owner alone, the copy gets the save's owner and group
  // before the save's bits, so that it never grants anyone more than the save.
  TemporaryFile copy(files);
  CheckIo(files.SetOwner(copy.fd(), mode), Site(Call::kChown));
  CheckIo(files.SetBits(copy.fd(), mode), Site(Call::kChmod));
  for (std::int64_t done = 0; done < size;) {
    CheckTermination();
    std::size_t copied = 0;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, size - done));
    CheckIo(files.Copy(save.fd(), copy.fd(), done, want, &copied), Site(Call::kCopy));
    if (copied == 0) break;  // the file is shorter now: the backup holds what there is
    done += static_cast<std::int64_t>(copied);
  }
  copy.SyncAndClose();
  copy.RenameTo(files.found.Backup().c_str());
  CheckIo(files.SyncFolder("."), Site(Call::kSyncFolder));
  save.Close();
}

}  // namespace keldoran
