// The one buffer that the name search reads the save file into: what the
// platform gives for it (savedata/posix/search_buffer.cpp,
// savedata/windows/search_buffer.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "savedata/file_ops.h"

namespace keldoran {

// The size the search asks for, chosen by timing the search through the real
// program: one huge page of 2 MiB.
constexpr std::size_t kSearchBufferSize = 2 * 1024 * 1024;

class SearchBuffer {
 public:
  // A buffer of the size asked for; for kSearchBufferSize, one huge page
  // where the system grants them (its setting read through the file seam),
  // else a smaller one that stays in the processor's cache. Always aligned
  // to a page: the kernel copies into it several times faster.
  SearchBuffer(FileOps& files, std::size_t wanted);
  ~SearchBuffer();
  SearchBuffer(const SearchBuffer&) = delete;
  SearchBuffer& operator=(const SearchBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;  // a huge page, given back as a mapping
};

}  // namespace keldoran
