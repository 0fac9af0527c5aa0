// The builds for other CPUs (arm64, big-endian s390x, 32-bit x86), each
// started the way its build says this machine runs it, in the
// pseudo-terminal: a whole session with the same keys as the native binary
// shows the same screens and saves a byte-identical file. Skipped, and said
// so, where a build is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  std::vector<std::string> screens;  // after the edits, after each save, at the end
  int status = -1;
  Bytes save, backup;
};

// Sends keys at once and waits until the screen has taken them all in:
// output has come and then stopped for a while (under emulation too).
void Keys(PtyTerminal& t, const std::string& keys) {
  std::size_t before = t.BytesReceived();
  t.Send(keys);
  t.WaitFor([&] { return t.BytesReceived() > before; }, 10000);
  t.Settle(1000);
}

std::string Repeated(const std::string& keys, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += keys;
  return all;
}

// Two members edited field by field, up and down, one and ten steps, each
// saved; then the end.
Outcome Session(const sample::SaveImage& image, PtyOptions options) {
  ScratchFolder folder(false);
  folder.Write("savegame.dbs", image.bytes);
  folder.Write("equiplis.dat", sample::MakeItemList());
  options.folder = folder.path();
  Outcome outcome;
  {
    PtyTerminal t(options);
    auto saved = [&] {
      Keys(t, xterm::kInsert);
      return t.WaitForText(23, 36, "SAVING", 20000) && t.WaitForText(23, 36, "      ", 20000);
    };
    if (!t.WaitForText(21, 5, "----->: ", 30000)) return outcome;
    t.Send("TAVISH\r");
    if (!t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }, 30000)) return outcome;
    t.Settle(200);
    Keys(t, Repeated(std::string(xterm::kDown) + xterm::kRight + xterm::kCtrlRight, 23));
    outcome.screens.push_back(t.Snapshot());
    if (!saved()) return outcome;
    outcome.screens.push_back(t.Snapshot());
    Keys(t, xterm::kTab);
    Keys(t, std::string(xterm::kDown) + xterm::kEnter);
    Keys(t, xterm::kPgUp + Repeated(std::string(xterm::kDown) + xterm::kCtrlLeft + xterm::kLeft, 23));
    Keys(t, std::string(xterm::kPgDn) + xterm::kLeft);
    if (!saved()) return outcome;
    outcome.screens.push_back(t.Snapshot());
    Keys(t, xterm::kEnd);
    if (!t.WaitForText(20, 50, "Thank You..", 20000)) return outcome;
    outcome.screens.push_back(t.Snapshot());
    t.Send("\r");
    outcome.status = t.WaitExit(30000);
  }
  outcome.save = folder.Read("savegame.dbs");
  outcome.backup = folder.Read("savegame.dbs.bak");
  return outcome;
}

class CrossE2eTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CrossE2eTest, AWholeSessionSavesTheSameBytesAsTheNativeBuild) {
  const std::string build = std::string(KELDORAN_SOURCE_DIR) + "/build-" + GetParam();
  std::ifstream words(build + "/emulator");
  if (!std::filesystem::exists(build + "/keldoran") || !words) GTEST_SKIP() << "no " << build << " (cmake --preset " << GetParam() << ")";
  PtyOptions cross;
  std::getline(words, cross.launcher);
  for (std::string word; std::getline(words, word);) cross.launcherArguments.push_back(word);
  cross.binary = build + "/keldoran";

  const sample::SaveImage image = sample::MakeSaveFile(sample::Options{});
  static const Outcome native = Session(image, PtyOptions{});  // once for every CPU
  ASSERT_EQ(native.status, 0);
  ASSERT_EQ(native.screens.size(), 4u);
  ASSERT_NE(native.save, image.bytes);
  EXPECT_EQ(native.backup, image.bytes);

  const Outcome other = Session(image, cross);
  EXPECT_EQ(other.status, 0);
  ASSERT_EQ(other.screens.size(), native.screens.size());
  for (std::size_t k = 0; k < native.screens.size(); ++k) EXPECT_EQ(other.screens[k], native.screens[k]) << "screen " << k;
  EXPECT_TRUE(other.save == native.save) << "the saved file differs";
  EXPECT_TRUE(other.backup == native.backup) << "the backup differs";
}

INSTANTIATE_TEST_SUITE_P(Cpus, CrossE2eTest, ::testing::Values("arm64", "s390x", "i686"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace keldoran::testing
