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
  TemporaryFile(FileOps& files, unsigned bits) : files_(files), name_(files.found.BackupTemporary()) {
    // A file left by a run that was killed during its copy.
    if (int error = files_.Remove(name_.c_str()); error != 0 && error != ENOENT) FailIo(error, Site(Call::kRemove));
    CheckIo(files_.Create(name_.c_str(), bits, &fd_), Site(Call::kCreate));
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
  unsigned bits = 0;
  CheckIo(files.Permissions(save.fd(), &bits), save.Site(Call::kSize));

  TemporaryFile copy(files, bits);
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
