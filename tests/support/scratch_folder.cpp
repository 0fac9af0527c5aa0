/*
 * Makes a folder of its own under the system's temporary directory, steps into it if asked, and
 * deletes it with its contents at the end. Read and Write use full paths, so they work whatever
 * the current directory is.
 */
#include "tests/support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace keldoran::testing {

ScratchFolder::ScratchFolder(bool enter) : entered_(enter) {
  // A new folder of a random name (as mkdtemp makes one, but on Windows too).
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no scratch folder");
    auto candidate = std::filesystem::temp_directory_path() / ("keldoran-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // create_directory is false for a folder that already exists, so only one made here is
    // accepted; otherwise another name is tried, 100 in all.
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
  }
  if (entered_) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Windows cannot delete the current directory, so leave it first. Owner rights are restored in
  // case a test took them away, and errors are dropped because a destructor must not throw.
  if (entered_) std::filesystem::current_path(previous_, ignored);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::Write(const std::string& name, const std::string& text) const {
  Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A missing file reads as empty.
std::vector<std::uint8_t> ScratchFolder::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace keldoran::testing
