// The builds for other CPUs (arm64, big-endian s390x, 32-bit x86), each
// started the way its build says this machine runs it, and the static build
// in an empty root, in the pseudo-terminal: a whole session with the same
// keys as the native binary shows the same screens and saves a
// byte-identical file. Skipped, and said so, where no build is given or it
// is not there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  std::vector<std::string> screens;  // after each step
  int status = -1;
  Bytes save, backup;
};

std::string Repeated(const std::string& keys, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += keys;
  return all;
}

// What a run adds to the save's folder and to its options before it starts.
using Prepare = std::function<void(const ScratchFolder&, PtyOptions&)>;

// Two members edited field by field, up and down, one and ten steps, each
// saved; then the end. The screen is recorded after each step. Without the
// native run's screens a step ends when the screen has taken the keys in
// (output came, then stopped); with them, when it shows the same, however
// slowly an emulator gets there.
Outcome Session(const sample::SaveImage& image, PtyOptions options, const std::vector<std::string>* expected,
                const Prepare& prepare = nullptr, int sameWithinMs = 60000) {
  ScratchFolder folder(false);
  folder.Write("savegame.dbs", image.bytes);
  folder.Write("equiplis.dat", sample::MakeItemList());
  options.folder = folder.path();
  if (prepare) prepare(folder, options);
  Outcome outcome;
  {
    PtyTerminal t(options);
    auto step = [&](const std::string& keys, const std::function<bool()>& done = nullptr) {
      const std::size_t before = t.BytesReceived();
      t.Send(keys);
      if (!t.WaitFor([&] { return t.BytesReceived() > before; }, 30000) || (done && !done())) return false;
      if (expected == nullptr) {
        t.Settle(1000);
      } else {
        const std::size_t k = outcome.screens.size();
        if (k >= expected->size()) return false;
        t.WaitFor([&] { return t.Snapshot() == (*expected)[k]; }, sameWithinMs);
      }
      outcome.screens.push_back(t.Snapshot());
      return true;
    };
    auto editor = [&] { return t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }, 30000); };
    auto saved = [&] { return t.WaitForText(23, 36, "SAVING", 30000) && t.WaitForText(23, 36, "      ", 30000); };
    auto closing = [&] { return t.WaitForText(20, 50, "Thank You..", 30000); };
    const bool whole = t.WaitForText(21, 5, "----->: ", 30000) && step("TAVISH\r", editor) &&
                       step(Repeated(std::string(xterm::kDown) + xterm::kRight + xterm::kCtrlRight, 23)) &&
                       step(xterm::kInsert, saved) && step(xterm::kTab) && step(std::string(xterm::kDown) + xterm::kEnter) &&
                       step(xterm::kPgUp + Repeated(std::string(xterm::kDown) + xterm::kCtrlLeft + xterm::kLeft, 23)) &&
                       step(std::string(xterm::kPgDn) + xterm::kLeft) && step(xterm::kInsert, saved) &&
                       step(xterm::kEnd, closing);
    if (!whole) return outcome;
    t.Send("\r");
    outcome.status = t.WaitExit(30000);
  }
  outcome.save = folder.Read("savegame.dbs");
  outcome.backup = folder.Read("savegame.dbs.bak");
  return outcome;
}

// The build folders given to the build, apart by '|', or one empty entry that skips.
std::vector<std::string> CrossBuilds() {
  std::vector<std::string> builds;
  std::string_view list = KELDORAN_CROSS_BUILDS;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('|'), list.size());
    if (end > 0) builds.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  if (builds.empty()) builds.emplace_back();
  return builds;
}

class CrossE2eTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CrossE2eTest, AWholeSessionSavesTheSameBytesAsTheNativeBuild) {
  const std::string& build = GetParam();
  if (build.empty()) GTEST_SKIP() << "no build of another CPU given (KELDORAN_CROSS_BUILDS)";
  std::ifstream words(build + "/emulator");
  if (!std::filesystem::exists(build + "/keldoran") || !words) GTEST_SKIP() << "no keldoran and emulator in " << build;
  PtyOptions cross;
  std::getline(words, cross.launcher);
  for (std::string word; std::getline(words, word);) cross.launcherArguments.push_back(word);
  cross.binary = build + "/keldoran";

  const sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  const Outcome native = Session(image, PtyOptions{}, nullptr);
  ASSERT_EQ(native.status, 0);
  ASSERT_EQ(native.screens.size(), 9u);
  ASSERT_NE(native.save, image.bytes);
  EXPECT_EQ(native.backup, image.bytes);

  const Outcome other = Session(image, cross, &native.screens);
  EXPECT_EQ(other.status, 0);
  ASSERT_EQ(other.screens.size(), native.screens.size());
  for (std::size_t k = 0; k < native.screens.size(); ++k) EXPECT_EQ(other.screens[k], native.screens[k]) << "step " << k;
  EXPECT_TRUE(other.save == native.save) << "the saved file differs";
  EXPECT_TRUE(other.backup == native.backup) << "the backup differs";
}

// Named by the folder: build-arm64 runs as build_arm64.
INSTANTIATE_TEST_SUITE_P(Cpus, CrossE2eTest, ::testing::ValuesIn(CrossBuilds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = std::filesystem::path(info.param).filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name.empty() ? std::string("none") : name;
                         });

// The static build: a binary that needs nothing of the system it runs on.
// Its root is the save's folder, holding besides the save only the binary
// and one terminfo entry, in each of the places where distributions keep
// them or the user names one; started there by chroot, it finds no C
// library, no locale and no other entry. Its screens and saves must be the
// dynamic build's, in a UTF-8 locale (which it cannot load there) and in
// the C locale.
class StaticE2eTest : public ::testing::Test {};

// This system's compiled entry for a terminal, where ncurses keeps it.
std::string SystemEntry(const std::string& term) {
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    const std::string path = std::string(folder) + "/" + term.substr(0, 1) + "/" + term;
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// Why chroot cannot be used here, or nothing when it can.
std::string WhyNoChroot(const std::string& root) {
  if (geteuid() != 0) return "chroot needs root";
  const pid_t child = fork();
  if (child == 0) _exit(chroot(root.c_str()) == 0 ? 0 : errno);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return std::string("chroot fails here: ") + std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EINVAL);
}

TEST_F(StaticE2eTest, AWholeSessionInAnEmptyRootIsTheDynamicBuilds) {
  const std::string binary = KELDORAN_STATIC_BINARY;
  if (binary.empty()) GTEST_SKIP() << "no static build given (KELDORAN_STATIC_BINARY)";
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "no " << binary;
  std::string chrootCommand;
  for (const char* path : {"/usr/sbin/chroot", "/sbin/chroot", "/usr/bin/chroot"}) {
    if (std::filesystem::exists(path)) chrootCommand = path;
  }
  if (chrootCommand.empty()) GTEST_SKIP() << "no chroot command";
  {
    ScratchFolder probe(false);
    const std::string why = WhyNoChroot(probe.path());
    if (!why.empty()) GTEST_SKIP() << why;
  }
  const PtyOptions defaults;
  const std::string entry = SystemEntry(defaults.term);
  ASSERT_FALSE(entry.empty()) << "no terminfo entry for " << defaults.term << " on this system";

  struct Case {
    const char* folder;  // where in the root the entry is
    std::vector<std::string> environment;
    const char* lang;
  };
  const Case cases[] = {
      {"usr/share/terminfo", {}, "en_US.UTF-8"},
      {"lib/terminfo", {}, "en_US.UTF-8"},
      {"etc/terminfo", {}, "en_US.UTF-8"},
      {"home/player/.terminfo", {"HOME=/home/player"}, "en_US.UTF-8"},
      {"opt/entries", {"TERMINFO=/opt/entries"}, "en_US.UTF-8"},
      {"opt/entries", {"TERMINFO_DIRS=/opt/none:/opt/entries"}, "en_US.UTF-8"},
      {"usr/share/terminfo", {}, "C"},
  };
  // The second member's name has a letter beyond ASCII, which UTF-8 shows
  // and the C locale cannot.
  sample::Options party;
  party.members[1].name = "M\x84RELLE";
  const sample::SaveImage image = sample::MakeSaveFile(party);
  std::map<std::string, Outcome> dynamic;  // by locale
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + (c.environment.empty() ? "" : c.environment[0]) + " LANG=" + c.lang);
    auto found = dynamic.find(c.lang);
    if (found == dynamic.end()) {
      PtyOptions options;
      options.lang = c.lang;
      found = dynamic.emplace(c.lang, Session(image, options, nullptr)).first;
      const Outcome& native = found->second;
      ASSERT_EQ(native.status, 0);
      ASSERT_EQ(native.screens.size(), 9u);
      ASSERT_NE(native.save, image.bytes);
    }
    const Outcome& native = found->second;
    PtyOptions options;
    options.lang = c.lang;
    options.environment = c.environment;
    const Outcome other = Session(image, options, &native.screens, [&](const ScratchFolder& root, PtyOptions& run) {
      std::filesystem::copy_file(binary, root.File("keldoran"));
      const std::filesystem::path folder = root.File(std::string(c.folder) + "/" + run.term.substr(0, 1));
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(entry, folder / run.term);
      run.launcher = chrootCommand;
      run.launcherArguments = {root.path()};
      run.binary = "/keldoran";
    }, 5000);
    EXPECT_EQ(other.status, 0);
    ASSERT_EQ(other.screens.size(), native.screens.size());
    for (std::size_t k = 0; k < native.screens.size(); ++k) EXPECT_EQ(other.screens[k], native.screens[k]) << "step " << k;
    EXPECT_TRUE(other.save == native.save) << "the saved file differs";
    EXPECT_TRUE(other.backup == native.backup) << "the backup differs";
  }
  // Each locale was a case of its own: the C locale's screens are not UTF-8's.
  EXPECT_TRUE(dynamic["C"].screens != dynamic["en_US.UTF-8"].screens) << "the same screens in both locales";
}

}  // namespace
}  // namespace keldoran::testing
