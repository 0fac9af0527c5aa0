// The README's picture of the editor is the real binary's screen on the
// sample party: regenerated here, it must equal the committed file. Run with
// KELDORAN_WRITE_PICTURE=1 to rewrite the file after a change to the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/screen_picture.h"
#include "tests/support/scratch_folder.h"
#include "tools/sample.h"

namespace keldoran::testing {
namespace {

TEST(ReadmePictureE2eTest, ThePictureOfTheEditorIsWhatTheBinaryShows) {
  ScratchFolder folder(false);
  ASSERT_TRUE(sample::WriteSample(folder.path(), sample::Options{}));
  PtyOptions options;
  options.folder = folder.path();
  PtyTerminal t(options);
  ASSERT_TRUE(t.WaitForText(21, 5, "----->: "));
  t.Send("TAVISH\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Text(25, 3, 8) == "(CTRL)" && t.Colour(13, 1) == 12; }));
  // A selected equipment slot (field 40), which shows its item's name below the fields.
  for (int field = 1; field < 40; ++field) t.Send(xterm::kDown);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(22).find("HOLLOW HELM") != std::string::npos && t.Colour(33, 15) == 12; }))
      << t.Row(22);
  t.Settle(300);
  const std::string picture = ScreenPicture(t);
  t.Send(xterm::kEnd);
  ASSERT_TRUE(t.WaitForText(20, 50, "Thank You.."));
  t.Send("\r");
  EXPECT_EQ(t.WaitExit(), 0);

  const std::string path = std::string(KELDORAN_SOURCE_DIR) + "/doc/editor.svg";
  if (std::getenv("KELDORAN_WRITE_PICTURE") != nullptr) {
    std::ofstream(path, std::ios::binary) << picture;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_TRUE(committed.str() == picture)
      << "doc/editor.svg no longer shows what the editor shows; rewrite it with KELDORAN_WRITE_PICTURE=1";
}

}  // namespace
}  // namespace keldoran::testing
