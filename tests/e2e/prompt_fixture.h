// The fixture of the end-to-end tests that start at the name prompt: the
// sample party in a scratch folder, the real binary on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "tests/e2e/pty_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {

class PromptE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{})); }
  PtyOptions Options() const {
    PtyOptions options;
    options.folder = folder.path();
    return options;
  }
  static bool WaitForPrompt(PtyTerminal& t) { return t.WaitForText(21, 5, "----->: "); }
  static void ExpectModesRestored(const PtyTerminal& t) {
    termios now = t.Modes();
    const termios& start = t.ModesAtStart();
    EXPECT_EQ(now.c_lflag, start.c_lflag);
    EXPECT_EQ(now.c_iflag, start.c_iflag);
    EXPECT_EQ(now.c_oflag, start.c_oflag);
    EXPECT_EQ(now.c_cc[VINTR], start.c_cc[VINTR]);
    EXPECT_FALSE(t.AlternateScreen());
    EXPECT_TRUE(t.CursorVisible());
  }
  ScratchFolder folder{false};
};

}  // namespace keldoran::testing
