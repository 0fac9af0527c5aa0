// A fresh folder that is the current directory while it lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace keldoran::testing {

// The destructor deletes the folder, so copies are forbidden: the first one to go would take the
// folder from the other.
class ScratchFolder {
 public:
  // With enter false, the current directory stays as it is and files are reached through File or
  // path.
  explicit ScratchFolder(bool enter = true);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void Write(const std::string& name, const std::string& text) const;
  std::vector<std::uint8_t> Read(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
  bool entered_;
};

}  // namespace keldoran::testing
