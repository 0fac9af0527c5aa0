#include "tests/support/faulty_files.h"

namespace keldoran::testing {

// Holds one plan at a time; a second call replaces the first. The counts are not reset: after
// three writes, nth = 4 hits the next write and nth = 2 no longer hits at all. With nth = 0
// nothing fails.
void FaultyFiles::FailOn(Op op, int nth, int error) {
  failOp_ = op;
  failAt_ = nth;
  failError_ = error;
}

void FaultyFiles::ShortWrite(int nth, std::size_t bytes) {
  shortAt_ = nth;
  shortBytes_ = bytes;
}

bool FaultyFiles::Fails(Op op, int* error) {
  // Counted before the hook runs, so the hook sees this call's own number. The plan is compared
  // after the hook, which can therefore still call FailOn to make this very call fail.
  int n = ++calls_[op];
  if (before) before(op, n);
  // The match is exact, so the call after the failed one goes through again. The error is set only
  // when the result is true.
  if (failAt_ != 0 && op == failOp_ && n == failAt_) {
    *error = failError_;
    return true;
  }
  return false;
}

int FaultyFiles::Calls(Op op) const {
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// An injected failure returns before the real open, so no descriptor exists and the count of open
// files stays as it was.
int FaultyFiles::Open(const char* path, bool forWriting, int* fd) {
  int error;
  if (Fails(Op::Open, &error)) return error;
  int result = real_.Open(path, forWriting, fd);
  if (result == 0) ++openFiles_;
  return result;
}

int FaultyFiles::Size(int fd, std::int64_t* size) {
  int error;
  return Fails(Op::Size, &error) ? error : real_.Size(fd, size);
}

int FaultyFiles::Read(int fd, void* buffer, std::size_t count, std::int64_t offset, std::size_t* got) {
  int error;
  return Fails(Op::Read, &error) ? error : real_.Read(fd, buffer, count, offset, got);
}

int FaultyFiles::Write(int fd, const void* buffer, std::size_t count, std::int64_t offset, std::size_t* put) {
  int error;
  if (Fails(Op::Write, &error)) return error;
  // With ShortWrite(2, 10) and writes of 100 bytes, write 1 stores 100, write 2 stores 10, and
  // write 3 stores 0 but still returns 0. Callers must look at the count put, not only at the
  // error. If FailOn takes the nth write, the short one moves to the next.
  if (shortAt_ != 0 && calls_[Op::Write] >= shortAt_ && !shortDone_) {
    shortDone_ = true;
    std::size_t n = count < shortBytes_ ? count : shortBytes_;
    return real_.Write(fd, buffer, n, offset, put);
  }
  if (shortDone_ && calls_[Op::Write] == shortAt_ + 1) {
    *put = 0;  // the device is full now
    return 0;
  }
  return real_.Write(fd, buffer, count, offset, put);
}

int FaultyFiles::Sync(int fd) {
  int error;
  return Fails(Op::Sync, &error) ? error : real_.Sync(fd);
}

int FaultyFiles::Close(int fd) {
  int error;
  --openFiles_;
  // The real close comes first, so a close that is made to fail still releases the descriptor.
  int real = real_.Close(fd);
  return Fails(Op::Close, &error) ? error : real;
}

int FaultyFiles::TryLock(int fd, bool* taken) {
  int error;
  return Fails(Op::Lock, &error) ? error : real_.TryLock(fd, taken);
}

int FaultyFiles::SameFile(int fd, const char* path, bool* same) {
  int error;
  return Fails(Op::SameFile, &error) ? error : real_.SameFile(fd, path, same);
}

int FaultyFiles::LeadsTo(const char* path, const char* other, bool* leads) {
  int error;
  return Fails(Op::LeadsTo, &error) ? error : real_.LeadsTo(path, other, leads);
}

int FaultyFiles::Permissions(int fd, FileMode* mode) {
  int error;
  return Fails(Op::Permissions, &error) ? error : real_.Permissions(fd, mode);
}

int FaultyFiles::CreateTemporary(const char* beside, int* fd, std::string* name) {
  int error;
  if (Fails(Op::CreateTemporary, &error)) return error;
  int result = real_.CreateTemporary(beside, fd, name);
  // A temporary file counts as open from here on; Link and Rename leave the count alone because
  // the descriptor stays the same.
  if (result == 0) ++openFiles_;
  return result;
}

int FaultyFiles::Link(int fd, const char* beside, std::string* name) {
  int error;
  return Fails(Op::Link, &error) ? error : real_.Link(fd, beside, name);
}

int FaultyFiles::SetOwner(int fd, const FileMode& mode) {
  int error;
  return Fails(Op::SetOwner, &error) ? error : real_.SetOwner(fd, mode);
}

int FaultyFiles::SetBits(int fd, const FileMode& mode) {
  int error;
  return Fails(Op::SetBits, &error) ? error : real_.SetBits(fd, mode);
}

int FaultyFiles::SetAccess(int fd, const FileMode& mode) {
  int error;
  return Fails(Op::SetAccess, &error) ? error : real_.SetAccess(fd, mode);
}

int FaultyFiles::NextData(int fd, std::int64_t from, std::int64_t size, std::int64_t* start, std::int64_t* end) {
  int error;
  return Fails(Op::NextData, &error) ? error : real_.NextData(fd, from, size, start, end);
}

int FaultyFiles::SetSize(int fd, std::int64_t size) {
  int error;
  return Fails(Op::SetSize, &error) ? error : real_.SetSize(fd, size);
}

int FaultyFiles::Copy(int from, int to, std::int64_t offset, std::size_t count, std::size_t* copied) {
  int error;
  return Fails(Op::Copy, &error) ? error : real_.Copy(from, to, offset, count, copied);
}

int FaultyFiles::Rename(const char* from, const char* to) {
  int error;
  return Fails(Op::Rename, &error) ? error : real_.Rename(from, to);
}

int FaultyFiles::Remove(const char* path) {
  int error;
  return Fails(Op::Remove, &error) ? error : real_.Remove(path);
}

int FaultyFiles::SyncFolder(const char* path) {
  int error;
  return Fails(Op::SyncFolder, &error) ? error : real_.SyncFolder(path);
}

int FaultyFiles::List(const char* folder, std::vector<std::string>* names) {
  int error;
  return Fails(Op::List, &error) ? error : real_.List(folder, names);
}

}  // namespace keldoran::testing
