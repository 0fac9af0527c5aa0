// Search throughput on a large synthetic save file in the page cache, beside
// two limits: plain read() calls into a buffer of the search's size (the I/O
// limit) and memchr for the name's first byte over the same bytes in memory.
// Run by hand: keldoran_bench [MiB]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "savedata/file_ops.h"
#include "savedata/save_file.h"
#include "tools/sample.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const std::size_t size = mib * 1024 * 1024;
  const std::string name = "TAVISH";
  std::string pattern = (std::filesystem::temp_directory_path() / "keldoran-bench-XXXXXX").string();
  char* folder = mkdtemp(pattern.data());
  if (folder == nullptr) return 1;
  const std::string path = std::string(folder) + "/savegame.dbs";

  {
    // Written in slices, so that making the file does not swell the peak memory.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    std::vector<std::uint8_t> slice(1024 * 1024);
    std::mt19937_64 random(7);
    const std::size_t at = size - 4096;
    for (std::size_t offset = 0; offset < size; offset += slice.size()) {
      for (std::size_t i = 0; i + 8 <= slice.size(); i += 8) {
        std::uint64_t v = random();
        std::memcpy(&slice[i], &v, 8);
      }
      if (at >= offset && at < offset + slice.size()) {
        slice[at - offset - 1] = 'x';
        std::memcpy(&slice[at - offset], name.data(), name.size());
      }
      if (std::fwrite(slice.data(), 1, slice.size(), out) != slice.size()) return 1;
    }
    if (std::fclose(out) != 0) return 1;
  }
  if (chdir(folder) != 0) return 1;

  // Warm the page cache, then the I/O limit.
  std::vector<std::uint8_t> buffer(128 * 1024);
  auto readAll = [&] {
    int fd = open("savegame.dbs", O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(got);
    close(fd);
    return total;
  };
  readAll();
  auto start = std::chrono::steady_clock::now();
  readAll();
  double readSeconds = Seconds(start);

  long peakBefore = PeakKiB();
  keldoran::SystemFileOps files;
  start = std::chrono::steady_clock::now();
  std::int64_t found;
  {
    keldoran::OpenFile file(files, keldoran::kSaveFileName, true, keldoran::Activity::kSearch);
    found = keldoran::SearchName(file, name);
    file.Close();
  }
  double searchSeconds = Seconds(start);
  long peakAfter = PeakKiB();

  std::vector<std::uint8_t> memory(size);
  {
    int fd = open("savegame.dbs", O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got; (got = read(fd, memory.data() + total, size - total)) > 0;) total += static_cast<std::size_t>(got);
    close(fd);
  }
  start = std::chrono::steady_clock::now();
  std::size_t hits = 0;
  for (const std::uint8_t* p = memory.data(); (p = static_cast<const std::uint8_t*>(
                                                   std::memchr(p, name[0], static_cast<std::size_t>(memory.data() + size - p)))) != nullptr;
       ++p) {
    ++hits;
  }
  double memchrSeconds = Seconds(start);

  auto rate = [&](double seconds) { return static_cast<double>(size) / (1024.0 * 1024.0) / seconds; };
  std::printf("file: %zu MiB, name at %lld (found at %lld)\n", mib, static_cast<long long>(size - 4096),
              static_cast<long long>(found));
  std::printf("search:         %8.0f MiB/s\n", rate(searchSeconds));
  std::printf("read() limit:   %8.0f MiB/s  (search/limit = %.2f)\n", rate(readSeconds), readSeconds / searchSeconds);
  std::printf("memchr limit:   %8.0f MiB/s  (%zu first-byte hits)\n", rate(memchrSeconds), hits);
  std::printf("peak memory before the search %ld KiB, after %ld KiB\n", peakBefore, peakAfter);

  unlink("savegame.dbs");
  rmdir(folder);
  return found == static_cast<std::int64_t>(size - 4096) ? 0 : 1;
}
