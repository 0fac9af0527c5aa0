// Any file and any name offset: at most seven entries, one per block of 584
// bytes up to the end of the file, each named by the letters and digits of
// its block's first seven bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "savedata/save_file.h"
#include "tests/support/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<std::uint8_t> file(data + 2, data + size);
  const auto length = static_cast<std::int64_t>(file.size());
  const std::int64_t nameOffset = (data[0] | data[1] << 8) % (length + 1);
  keldoran::testing::MemoryFiles memory;
  memory.files[keldoran::kSaveFileName] = file;
  keldoran::GameFiles files(memory);
  keldoran::Roster roster;
  int current = 0;
  keldoran::LoadRoster(files, nameOffset, roster, current);
  if (current != 1 || memory.openFiles() != 0) std::abort();

  bool more = true;
  for (std::size_t k = 0; k < roster.size(); ++k) {
    const std::int64_t start = nameOffset + static_cast<std::int64_t>(584 * k);
    std::string expected;
    if (more) {
      for (std::int64_t i = start; i < start + 7 && i < length; ++i) {
        unsigned char c = file[static_cast<std::size_t>(i)];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
          expected.push_back(static_cast<char>(c));
        }
      }
      if (roster[k].recordOffset != start) std::abort();
      more = start + 584 < length;  // a full block that does not end the file
    }
    if (roster[k].name != expected) std::abort();
  }
  return 0;
}
