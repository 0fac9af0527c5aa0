// Figures as a user meets them, through the real binary in a pseudo-terminal:
// - the start: from starting the program to the painted title and prompt,
//   beside /bin/true started the same way in the same kind of terminal;
// - the search: the time from Enter on the name to the painted editor, on a
//   large save file in the page cache (random bytes, the party at the end),
//   beside `cat FILE` and `grep -c -F NAME FILE` on the same file in the same
//   run, both started without a shell, their output to /dev/null;
// - `keldoran --export NAME` on the same file, its output to /dev/null, and
//   its peak memory, beside the editor's search.
// Each run is a fresh process. Run by hand:
//   keldoran_bench [MiB ...]        (default 256)
// KELDORAN_BENCH_BINARY names another build's keldoran to measure.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/command_run.h"
#include "tests/e2e/pty_terminal.h"
#include "tools/sample.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 11;
const std::string kName = "TAVISH";

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The binary measured: this build's, or the one the environment names.
std::string Binary() {
  const char* other = std::getenv("KELDORAN_BENCH_BINARY");
  return other != nullptr && other[0] != '\0' ? other : keldoran::testing::KeldoranBinary();
}

// A command's wall time, started directly (no shell), its output to
// /dev/null; with peakKiB, also its maximum resident set.
double TimeCommand(const std::vector<std::string>& command, long* peakKiB = nullptr) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
  return Ms(start);
}

// From the start to the painted title and prompt, and /bin/true's whole run,
// each in a fresh pseudo-terminal of the same size and type.
void StartFigures(const std::string& folder) {
  constexpr int kStartRuns = 51;
  std::vector<double> editor, baseline;
  for (int run = 0; run < kStartRuns; ++run) {
    keldoran::testing::PtyOptions options;
    options.folder = folder;
    {
      options.binary = "/bin/true";
      auto start = Clock::now();
      keldoran::testing::PtyTerminal t(options);
      t.AwaitExit();
      baseline.push_back(Ms(start));
    }
    options.binary.clear();
    auto start = Clock::now();
    keldoran::testing::PtyTerminal t(options);
    if (!t.WaitForText(21, 5, "----->: ")) {
      std::fprintf(stderr, "the title did not show\n");
      return;
    }
    editor.push_back(Ms(start));
    t.Send("\x1c");
    t.WaitExit();
  }
  const double e = Median(editor), b = Median(baseline);
  std::printf("start to the painted title %.2f ms | /bin/true %.2f ms | difference %.2f ms (goal 1)\n", e, b, e - b);
}

// Random bytes, then the sample party.
bool WriteSaveFile(const std::string& path, std::size_t size) {
  keldoran::sample::Options options;
  options.leadingBytes = 0;
  options.trailingBytes = 100;
  keldoran::sample::SaveImage party = keldoran::sample::MakeSaveFile(options);
  if (party.bytes.size() > size) return false;
  std::ofstream out(path, std::ios::binary);
  std::vector<char> slice(1024 * 1024);
  std::mt19937_64 random(7);
  std::size_t left = size - party.bytes.size();
  while (left > 0) {
    for (std::size_t i = 0; i + 8 <= slice.size(); i += 8) {
      std::uint64_t v = random();
      std::memcpy(&slice[i], &v, 8);
    }
    std::size_t n = std::min(left, slice.size());
    out.write(slice.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.write(reinterpret_cast<const char*>(party.bytes.data()), static_cast<std::streamsize>(party.bytes.size()));
  return static_cast<bool>(out);
}

long PeakKiB(pid_t pid) {
  std::string path = "/proc/";
  path += std::to_string(pid);
  path += "/status";
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

struct Run {
  double ms;
  long peakKiB;
};

Run TimeEditor(const std::string& folder) {
  keldoran::testing::PtyOptions options;
  options.folder = folder;
  options.binary = Binary();
  keldoran::testing::PtyTerminal t(options);
  if (!t.WaitForText(21, 5, "----->: ")) return {-1, -1};
  t.Send(kName);
  if (!t.WaitForText(21, 13, kName)) return {-1, -1};
  t.Settle(50);
  auto start = Clock::now();
  t.Send("\r");
  if (!t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }, 60000)) return {-1, -1};
  Run run{Ms(start), PeakKiB(t.Pid())};
  t.Send("\x1c");
  t.WaitExit();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes.push_back(256);
  std::string pattern = (std::filesystem::temp_directory_path() / "keldoran-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string folder = pattern;
  const std::string file = folder + "/savegame.dbs";
  keldoran::sample::WriteFile(folder + "/equiplis.dat", keldoran::sample::MakeItemList().data(),
                              keldoran::sample::MakeItemList().size());
  StartFigures(folder);
  int status = 0;
  for (std::size_t mib : sizes) {
    // One byte more than a whole number of MiB, so the file is no multiple of any buffer.
    const std::size_t size = mib * 1024 * 1024 + 1;
    if (!WriteSaveFile(file, size)) return 1;
    const std::vector<std::string> catCommand = {"cat", file};
    const std::vector<std::string> grepCommand = {"grep", "-c", "-F", kName, file};
    const std::vector<std::string> exportCommand = {Binary(), "--export", kName, folder};
    TimeCommand(catCommand);  // into the page cache
    std::vector<double> cat, grep, editor, exported;
    long peak = 0, exportPeak = 0;
    for (int run = 0; run < kRuns; ++run) {
      cat.push_back(TimeCommand(catCommand));
      grep.push_back(TimeCommand(grepCommand));
      long kib = 0;
      exported.push_back(TimeCommand(exportCommand, &kib));
      exportPeak = std::max(exportPeak, kib);
      Run r = TimeEditor(folder);
      if (r.ms < 0) {
        std::fprintf(stderr, "the editor did not open\n");
        status = 1;
        break;
      }
      editor.push_back(r.ms);
      peak = std::max(peak, r.peakKiB);
    }
    if (editor.empty()) continue;
    const double e = Median(editor), c = Median(cat), g = Median(grep);
    std::printf("%6zu MiB + 1 byte: Enter to editor %8.1f ms (first run %.1f) | cat %7.1f ms | grep -c -F %7.1f ms\n",
                mib, e, editor[0], c, g);
    std::printf("%22s rate / cat's %.2f (goal 0.9) | rate / grep's %.2f (goal 2) | peak memory %ld KiB\n", "",
                c / e, g / e, peak);
    const double x = Median(exported);
    std::printf("%22s --export %.1f ms | / the editor's search %.2f (goal 1.2) | / cat's %.2f | peak memory %ld KiB "
                "(goal 8192)\n", "", x, x / e, x / c, exportPeak);
  }
  std::filesystem::remove_all(folder);
  return status;
}
