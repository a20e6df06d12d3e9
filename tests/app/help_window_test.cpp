// The help window on the screen: which lines are drawn where, what closes it, where it is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Scripted headless sessions run in a temporary current directory, and the tests judge the help
// window by the pixels of the final screen. A line counts as drawn when its 16-pixel row holds
// black or magenta, the two text colours, so no test depends on the shape of a letter. Tests about
// closing the window compare its screen with that of a session that never opened it.
constexpr int kLineTop = 138;  // line 1
constexpr int kLineStep = 16;

// Each test in a fresh current directory holding the font and whatever help file it writes.
class HelpWindow : public ::testing::Test {
 protected:
  // Only the font is copied, so a test that writes no help file runs with the file missing.
  void SetUp() override { dir_.CopyAsset("vgarus.fnt"); }
  void WriteHelp(const std::string& bytes, const char* name = "readme.txt") {
    dir_.Write(name, bytes);
  }
  // Scripts begin with Enter to leave the about box shown at the start. The seed is the same in
  // each run because several tests compare the screens of separate sessions pixel by pixel.
  static HeadlessResult RunSession(const std::string& script) {
    HeadlessOptions options;
    options.script = script;
    options.platform.seed = 1;
    return RunHeadlessSession(options);  // no data dirs: only the files of this directory count
  }
  // Whether text ink (black or magenta) lies on the panel in help line `i` (1-based).
  static bool LineHasInk(const Screen& s, int i, int x_from = 95, int x_to = 559) {
    const int top = kLineTop + kLineStep * (i - 1);
    for (int y = top; y < top + 16; ++y)
      for (int x = x_from; x <= x_to; ++x)
        if (s.At(x, y) == kBlack || s.At(x, y) == kMagenta) return true;
    return false;
  }
  static std::vector<bool> InkedLines(const Screen& s) {
    std::vector<bool> inked;
    for (int i = 1; i <= 14; ++i) inked.push_back(LineHasInk(s, i));
    return inked;
  }
  test_support::CurrentTempDir dir_;
};

std::string Lines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "Line " + std::to_string(i) + "\r\n";
  return out;
}

// The expected pattern for n drawn lines from the top; more than 14 is cut to the 14 the window
// has.
std::vector<bool> FirstInked(int n) {
  std::vector<bool> v(14, false);
  for (int i = 0; i < n && i < 14; ++i) v[i] = true;
  return v;
}

TEST_F(HelpWindow, DrawsTheLinesOfTheFileAtTheirRows) {
  struct Case {
    const char* name;
    std::string file;
    // Tells a missing file from an empty one, as both have no bytes and expect no ink.
    bool present;
    std::vector<bool> inked;
  };
  const std::vector<Case> cases = {
      {"missing file", "", false, FirstInked(0)},
      {"empty file", "", true, FirstInked(0)},
      {"twenty lines", Lines(20), true, FirstInked(14)},
      {"LF line ends only", "Alpha\nBeta\nGamma\n", true, FirstInked(1)},
      {"Ctrl-Z inside line 3",
       "One\r\nTwo\r\nThr\x1A"
       "ee\r\nFour\r\n",
       true, FirstInked(3)},
      {"a 300-byte line", std::string(300, 'W') + "\r\nNext\r\n", true, FirstInked(2)},
  };
  for (const auto& c : cases) {
    // The cases share one directory, so the file of the previous case has to go before the
    // missing-file case can mean anything.
    fs::remove(dir_ / "readme.txt");
    if (c.present) WriteHelp(c.file);
    const auto result = RunSession("Enter F1");
    EXPECT_EQ(InkedLines(result.screen), c.inked) << c.name;
  }
}

TEST_F(HelpWindow, CtrlZCutsTheThirdLineWhereItStands) {
  WriteHelp(
      "One\r\nTwo\r\nThr\x1A"
      "ee\r\n");
  const auto result = RunSession("Enter F1");
  // Three characters of 8 pixels fill x 95 to 118; from 119 on the line must be bare.
  EXPECT_TRUE(LineHasInk(result.screen, 3, 95, 95 + 3 * 8 - 1));
  EXPECT_FALSE(LineHasInk(result.screen, 3, 95 + 3 * 8, 559));
}

// Only "F1 help" is visible. "F1" fills x 95 to 110 in magenta, and the rest must be black. The
// second range is nine characters wide, the length of the text with its tildes, so it would also
// catch text shifted by them.
TEST_F(HelpWindow, TildesSwitchToMagentaAndTakeNoRoom) {
  WriteHelp("~F1~ help\r\n");
  const auto s = RunSession("Enter F1").screen;
  bool magenta_in_first_two = false, magenta_after = false, black_after = false;
  for (int y = kLineTop; y < kLineTop + 16; ++y) {
    for (int x = 95; x < 95 + 16; ++x) magenta_in_first_two |= s.At(x, y) == kMagenta;
    for (int x = 95 + 16; x < 95 + 9 * 8; ++x) {
      magenta_after |= s.At(x, y) == kMagenta;
      black_after |= s.At(x, y) == kBlack;
    }
  }
  EXPECT_TRUE(magenta_in_first_two);
  EXPECT_FALSE(magenta_after);
  EXPECT_TRUE(black_after);
}

TEST_F(HelpWindow, LongLineRunsPastTheWindowAndStaysOutsideTheSavedRectangle) {
  WriteHelp(std::string(60, 'H') + "\r\n");
  const auto open = RunSession("Enter F1").screen;
  // Characters 59 and 60 stand at x 559 and 567.
  EXPECT_TRUE(LineHasInk(open, 1, 559, 566));
  EXPECT_TRUE(LineHasInk(open, 1, 567, 574));
  // Closing puts back x 75 to 565 only. Character 60 starts at 567, just right of that, so its ink
  // is still there after Esc.
  const auto closed = RunSession("Enter F1 Esc").screen;
  const auto before = RunSession("Enter").screen;
  for (int y = kLineTop; y < kLineTop + 16; ++y) {
    // ASSERT stops at the first wrong pixel instead of reporting up to 491 * 16 of them.
    for (int x = 75; x <= 565; ++x) ASSERT_EQ(closed.At(x, y), before.At(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(LineHasInk(closed, 1, 567, 574));
}

TEST_F(HelpWindow, OnlyEscClosesIt) {
  WriteHelp(Lines(3));
  const auto open = RunSession("Enter F1").screen;
  // None of these five keys may change a pixel, although F1 and F2 open windows from the main
  // screen.
  const auto still_open = RunSession("Enter F1 Enter Space F1 F2 Left").screen;
  EXPECT_EQ(still_open.pixels(), open.pixels());
  const auto closed = RunSession("Enter F1 Esc").screen;
  const auto main = RunSession("Enter").screen;
  EXPECT_EQ(closed.pixels(), main.pixels());
}

TEST_F(HelpWindow, QuitKeyInsideEndsTheProgramEvenWithoutAFile) {
  const auto result = RunSession("Enter F1 F10");
  EXPECT_EQ(result.exit_status, 0);
  // Guards the call to back() below, which is undefined on an empty list.
  ASSERT_FALSE(result.console.empty());
  EXPECT_EQ(result.console.back().utf8_line, "Until next time...");
}

TEST_F(HelpWindow, FindsTheFileWhateverTheCaseOfItsName) {
  // On a file system that tells upper from lower case, this passes only if the lookup ignores
  // case.
  WriteHelp(Lines(2), "README.TXT");
  EXPECT_EQ(InkedLines(RunSession("Enter F1").screen), FirstInked(2));
}

TEST_F(HelpWindow, TitleStandsOnTheBlueBar) {
  WriteHelp("");
  const auto s = RunSession("Enter F1").screen;
  bool white_title = false;
  for (int y = 114; y < 130; ++y)
    for (int x = 280; x < 280 + 80; ++x) white_title |= s.At(x, y) == kWhite;
  EXPECT_TRUE(white_title);
  // This point lies one pixel left of and above the area searched for the title, so it shows the
  // bar itself.
  EXPECT_EQ(s.At(279, 113), kBlue);
  EXPECT_EQ(s.At(100, 140), kLightGrey);  // the empty panel
}

}  // namespace
}  // namespace vellumar
