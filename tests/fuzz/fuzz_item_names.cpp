// Any bytes as the item list: at most 601 names of at most 22 characters,
// each the start of its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "savedata/item_names.h"
#include "tests/support/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keldoran::testing::MemoryFiles memory;
  memory.files[keldoran::kItemListName].assign(data, data + size);
  keldoran::GameFiles files(memory);
  auto table = std::make_unique<keldoran::ItemNameTable>();
  keldoran::LoadItemNames(files, *table);
  if (memory.openFiles() != 0) std::abort();
  std::size_t line = 0;  // where item n's line starts, as far as the names tell
  for (const std::string& name : *table) {
    if (name.size() > keldoran::kItemNameLength) std::abort();
    for (char c : name) {
      if (c == '\r' || c == 26) std::abort();
    }
    if (!name.empty() && (line + name.size() > size || name.compare(0, name.size(), reinterpret_cast<const char*>(data) + line, name.size()) != 0)) {
      std::abort();
    }
    // The next line starts after the next carriage return (and a line feed after it).
    while (line < size && data[line] != '\r' && data[line] != 26) ++line;
    if (line < size && data[line] == '\r') {
      ++line;
      if (line < size && data[line] == '\n') ++line;
    } else {
      line = size;
    }
  }
  return 0;
}
