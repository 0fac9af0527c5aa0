#include "savedata/backup.h"

#include <algorithm>

#include "console/signals.h"

namespace keldoran {
namespace {

// A long copy still ends promptly when the program is asked to end.
constexpr std::size_t kCopyChunk = 8 * 1024 * 1024;

constexpr CallSite Site(Call call) { return CallSite{Activity::kBackup, call}; }

// The backup's temporary copy: a file of this run's own, without a name where
// the system can make one, removed unless it became the backup.
class TemporaryCopy {
 public:
  TemporaryCopy(FileOps& files, const std::string& backupName) : files_(files), backupName_(backupName) {
    CheckIo(files_.CreateTemporary(backupName_.c_str(), &fd_, &name_), Site(Call::kCreate), Subject());
  }
  ~TemporaryCopy() {
    if (fd_ >= 0) files_.Close(fd_);
    if (!name_.empty() && !renamed_) files_.Remove(name_.c_str());
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;

  int fd() const { return fd_; }
  // What a failure names: the file, or, while it has no name, what it is.
  std::string Subject() const {
    return name_.empty() ? "the temporary copy of " + backupName_ : name_;
  }
  void Check(int error, Call call) const { CheckIo(error, Site(call), Subject()); }
  // Synced, given a name if it has none, closed, and renamed over the backup.
  void Publish() {
    Check(files_.Sync(fd_), Call::kSync);
    if (name_.empty()) Check(files_.Link(fd_, backupName_.c_str(), &name_), Call::kLink);
    int fd = fd_;
    fd_ = -1;
    Check(files_.Close(fd), Call::kClose);
    // What stands in the way of a rename is the backup's name, not the copy's.
    CheckIo(files_.Rename(name_.c_str(), backupName_.c_str()), Site(Call::kRename), backupName_);
    renamed_ = true;
  }

 private:
  FileOps& files_;
  const std::string& backupName_;
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

void MakeBackup(OpenFile& save, const std::string& backupName) {
  FileOps& files = save.ops();
  // The save's own calls for its backup are the backup's, whatever the save
  // was opened for, so that a failure there names what was being done.
  auto checkSave = [&](int error, Call call) { CheckIo(error, CallSite{Activity::kBackupRead, call}, save.path()); };
  std::int64_t size = 0;
  checkSave(files.Size(save.fd(), &size), Call::kSize);
  FileMode mode;
  checkSave(files.Permissions(save.fd(), &mode), Call::kAccess);

  // Created for its owner alone, the copy gets the save's owner and group
  // before the save's bits and access list, so that it never grants anyone
  // more than the save.
  TemporaryCopy copy(files, backupName);
  copy.Check(files.SetOwner(copy.fd(), mode), Call::kChown);
  copy.Check(files.SetBits(copy.fd(), mode), Call::kChmod);
  copy.Check(files.SetAccess(copy.fd(), mode), Call::kAccess);
  // Range by range of data, so that the holes of a sparse save stay holes.
  std::int64_t end = size;
  for (std::int64_t at = 0; at < end;) {
    std::int64_t start = 0;
    std::int64_t stop = 0;
    checkSave(files.NextData(save.fd(), at, end, &start, &stop), Call::kExtents);
    for (at = start; at < stop;) {
      CheckTermination();
      std::size_t copied = 0;
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, stop - at));
      copy.Check(files.Copy(save.fd(), copy.fd(), at, want, &copied), Call::kCopy);
      if (copied == 0) {  // the file is shorter now: the backup holds what there is
        end = at;
        break;
      }
      at += static_cast<std::int64_t>(copied);
    }
    at = std::max(at, stop);
  }
  copy.Check(files.SetSize(copy.fd(), end), Call::kSetSize);
  copy.Publish();
  CheckIo(files.SyncFolder("."), Site(Call::kSyncFolder), backupName);
}

}  // namespace keldoran
