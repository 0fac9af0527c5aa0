// The real file operations, with one chosen call made to fail.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "savedata/file_ops.h"
#include "savedata/platform.h"

namespace keldoran::testing {

enum class Op {
  Open, Size, Read, Write, Sync, Close, Lock, SameFile, LeadsTo, Permissions, CreateTemporary, Link, SetOwner, SetBits,
  SetAccess, NextData, Copy, SetSize, Rename, Remove, SyncFolder, List
};

class FaultyFiles final : public FileOps {
 public:
  // The nth call (from 1) of op fails with the error.
  void FailOn(Op op, int nth, int error);
  // The nth write stores only `bytes` bytes (and later ones none).
  void ShortWrite(int nth, std::size_t bytes);
  // Called before each call with its kind and count (from 1): another
  // program's doings at that moment.
  std::function<void(Op, int)> before;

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
  bool StoredName(const char* path, std::string* name) override { return real_.StoredName(path, name); }
  bool NotFound(int error) const override { return real_.NotFound(error); }
  bool AccessDenied(int error) const override { return real_.AccessDenied(error); }
  bool LocksRefused(int error) const override { return real_.LocksRefused(error); }
  // What the tests say a name holds, where they say it; else the system's word.
  std::map<std::string, FileFacts> facts;
  void Inspect(const char* path, FileFacts* out) override {
    if (auto known = facts.find(path); known != facts.end()) {
      *out = known->second;
    } else {
      real_.Inspect(path, out);
    }
  }

  int Calls(Op op) const;
  int openFiles() const { return openFiles_; }

 private:
  bool Fails(Op op, int* error);
  SystemFileOps real_;
  std::map<Op, int> calls_;
  Op failOp_ = Op::Open;
  int failAt_ = 0;
  int failError_ = 0;
  int shortAt_ = 0;
  std::size_t shortBytes_ = 0;
  bool shortDone_ = false;
  int openFiles_ = 0;
};

}  // namespace keldoran::testing
