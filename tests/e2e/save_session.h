// A save folder with the synthetic party, and the steps of an editing session
// through the real binary that the save's end-to-end tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {

using Bytes = std::vector<std::uint8_t>;

class SaveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = sample::MakeSaveFile(sample::Options{});
    folder.Write("savegame.dbs", image.bytes);
    folder.Write("equiplis.dat", sample::MakeItemList());
  }
  // The fault shim in the program, with its calls logged where Logged() reads them.
  PtyOptions Shimmed(std::vector<std::string> settings) const {
    PtyOptions options;
    options.folder = folder.path();
    options.environment = {std::string("LD_PRELOAD=") + KELDORAN_FAULT_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0",
                           "KELDORAN_FAULT_LOG=" + logs.File("calls-" + std::to_string(++runs))};
    options.environment.insert(options.environment.end(), settings.begin(), settings.end());
    return options;
  }
  PtyOptions Options(bool fastWait = true) const {
    if (!fastWait) {
      PtyOptions options;
      options.folder = folder.path();
      return options;
    }
    return Shimmed({"KELDORAN_FAULT_FAST_WAIT=1"});
  }
  // The real waits, with each copy into the backup made slower by the shim.
  PtyOptions SlowCopy(int ms) const { return Shimmed({"KELDORAN_FAULT_SLOW_COPY=" + std::to_string(ms)}); }
  // What the shim logged of the nth run that had it (from 1): one line a call.
  std::string Logged(int run) const {
    std::ifstream in(logs.File("calls-" + std::to_string(run)));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until the nth shimmed run has made the call (as "call file", or a start of it).
  bool WaitForCall(int run, const std::string& call, int timeoutMs = 5000) const {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      if (Logged(run).find(call) != std::string::npos) return true;
    }
    return false;
  }

  static void OpenEditor(PtyTerminal& t) {
    ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
    t.Send("TAVISH\r");
    ASSERT_TRUE(t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }));
  }
  // One step up of the first member's last skill, then Insert; waits for the save.
  static void StepAndSave(PtyTerminal& t) {
    t.Send("\x1b[6~");
    ASSERT_TRUE(t.WaitFor([&] { return t.Colour(77, 19) == 12; }));
    std::string before = t.Text(19, 77, 79);
    t.Send("\x1b[C");
    ASSERT_TRUE(t.WaitFor([&] { return t.Text(19, 77, 79) != before; }));
    t.Send("\x1b[2~");
    t.Settle(50);
    ASSERT_TRUE(t.WaitFor([&] { return t.Exited() || t.Text(23, 36, 41) == "      "; }, 8000));
  }
  // Member 2 (through the chooser) or the first, its last skill up by steps.
  static void Step(PtyTerminal& t, int member, int steps) {
    if (member == 2) {
      t.Send("\t");
      ASSERT_TRUE(t.WaitFor([&] { return t.Blink(8, 18); }));
      t.Send("\x1b[B");
      ASSERT_TRUE(t.WaitFor([&] { return t.Blink(8, 19); }));
      t.Send("\r");
      ASSERT_TRUE(t.WaitForText(1, 13, "MIRELLE"));
    }
    t.Send("\x1b[6~");
    ASSERT_TRUE(t.WaitFor([&] { return t.Colour(77, 19) == 12; }));
    for (int k = 0; k < steps; ++k) {
      std::string before = t.Text(19, 77, 79);
      t.Send("\x1b[C");
      ASSERT_TRUE(t.WaitFor([&] { return t.Text(19, 77, 79) != before; }));
    }
  }
  static void Insert(PtyTerminal& t) {
    t.Send("\x1b[2~");
    ASSERT_TRUE(t.WaitForText(23, 36, "SAVING"));
  }
  static bool SaveEnded(PtyTerminal& t, int ms = 10000) {
    return t.WaitFor([&] { return t.Exited() || t.Text(23, 36, 41) == "      "; }, ms);
  }
  static int Leave(PtyTerminal& t) {
    t.Send("\x1b[F");
    t.WaitForText(20, 50, "Thank You..");
    t.Send("\r");
    return t.WaitExit();
  }
  Bytes WithSkillUp(Bytes bytes, int steps, int member = 1) const {
    bytes[static_cast<std::size_t>(image.nameOffset) + 584 * static_cast<std::size_t>(member - 1) + 409] +=
        static_cast<std::uint8_t>(steps);
    return bytes;
  }
  // The save as the fixture made it, and no backup: a fresh row of a table.
  void FreshSave() {
    folder.Write("savegame.dbs", image.bytes);
    std::remove(folder.File("savegame.dbs.bak").c_str());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder.File(name)); }
  // The folder's entries, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Words(const PtyTerminal& t) {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += t.Row(row) + "\n";
    return all;
  }
  // The rows one after another, so that a line of words that the terminal
  // wrapped reads whole.
  static std::string Flat(const PtyTerminal& t) {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += t.Row(row);
    return all;
  }

  ScratchFolder folder{false};
  ScratchFolder logs{false};
  sample::SaveImage image;
  mutable int runs = 0;
};

}  // namespace keldoran::testing
