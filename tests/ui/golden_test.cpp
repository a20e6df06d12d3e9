// Whole screens of the dialogs with the real font, compared pixel for pixel with tests/golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "shell/screen_png.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

// Both paths start from the source directory, because CheckGoldenScreen changes the current
// directory before it uses them.
const std::filesystem::path kAssets = VELLUMAR_SOURCE_DIR "/assets";
const std::filesystem::path kGoldenDir = VELLUMAR_SOURCE_DIR "/tests/golden";

// tools/regen_golden.sh sets this to write the screens instead of comparing them.
bool Regenerating() {
  // Only the variable's presence counts: set to "0" or to nothing, it still asks for writing.
  return std::getenv("VELLUMAR_REGEN_GOLDEN") != nullptr;
}

// Runs the script in a headless session and checks its last shot. The ASSERT and GTEST_SKIP macros
// leave only this function, so the tests below do nothing after calling it.
void CheckGoldenScreen(const std::string& name, const std::string& script) {
  if (!std::filesystem::exists(kAssets / "vgarus.fnt")) GTEST_SKIP() << "no assets/vgarus.fnt";
  // An empty current directory, so the font comes from the assets and nowhere else.
  const test_support::CurrentTempDir here;
  HeadlessOptions options;
  options.script = script;
  // A fixed seed, so whatever depends on it comes out the same in each run.
  options.platform.seed = 1;
  options.platform.data_dirs = {kAssets};
  const HeadlessResult result = RunHeadlessSession(options);
  ASSERT_EQ(result.exit_status, 0);
  ASSERT_FALSE(result.shots.empty()) << "the script takes no shot";
  const Screen& screen = result.shots.back().screen;

  const auto golden_file = kGoldenDir / (name + ".png");
  // This comes before the golden file is read, so a screen that has no file yet can be written.
  if (Regenerating()) {
    ASSERT_TRUE(WriteScreenPng(screen, golden_file)) << golden_file;
    std::cout << "wrote " << golden_file.string() << "\n";
    return;
  }
  const auto golden = test_support::ReadScreenPng(golden_file);
  ASSERT_TRUE(golden) << golden_file << " is missing or unreadable; tools/regen_golden.sh makes it";
  // Counting goes on past the first mismatch, so the failure tells a stray pixel from a changed
  // screen.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < screen.pixels().size(); ++i) {
    differing += screen.pixels()[i] != golden->pixels()[i];
  }
  const auto first = test_support::FirstDifference(screen, *golden);
  EXPECT_EQ(differing, 0u) << "pixels differ from " << golden_file << ", the first at ("
                           << (first ? first->x : -1) << ", " << (first ? first->y : -1)
                           << "); if the change is meant, run tools/regen_golden.sh";
}

TEST(GoldenScreen, AboutBoxOverTheMainScreen) {
  CheckGoldenScreen("about_box", "shot:about.png");
}

TEST(GoldenScreen, ConfirmationDialog) {
  // The first Enter closes the about box, F4 without a function brings up a message, and the
  // second Enter leads on to the question.
  CheckGoldenScreen("confirm_dialog", "Enter F4 Enter shot:confirm.png");
}

TEST(GoldenScreen, InputLineWithTypedText) {
  CheckGoldenScreen("input_line", "Enter F2 \"2sin(3x+1)\" shot:input.png");
}

}  // namespace
}  // namespace vellumar
