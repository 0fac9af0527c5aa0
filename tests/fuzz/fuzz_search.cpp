// Any file and any name: the search finds what the one-pass scan, one byte per
// read, finds, whatever the read buffer's size and with either vector code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "savedata/name_search.h"
#include "savedata/save_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/search_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t nameLength = data[0] % 12;
  const std::size_t bufferSize = 1 + data[1] % 200;  // small, so that files cross its edges
  if (size < 2 + nameLength) return 0;
  const std::string name(reinterpret_cast<const char*>(data) + 2, nameLength);
  const std::vector<std::uint8_t> file(data + 2 + nameLength, data + size);
  keldoran::testing::MemoryFiles files;
  files.files[keldoran::kSaveFileName] = file;
  const std::int64_t expected = keldoran::testing::ReferenceSearch(file, name);
  for (keldoran::PairScan scan : {keldoran::PairScan::kBest, keldoran::PairScan::kSse2}) {
    for (std::size_t buffer : {bufferSize, keldoran::kSearchBufferSize}) {
      keldoran::OpenFile open(files, keldoran::kSaveFileName, true, keldoran::Activity::kSearch);
      if (keldoran::SearchName(open, name, buffer, scan) != expected) std::abort();
      open.Close();
    }
  }
  return 0;
}
