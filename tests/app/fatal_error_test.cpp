// The first run-time failure: the tune, the message, the restart; and what ends the program.
#include "app/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/graphics.h"
#include "ui/boxes.h"

namespace vellumar {
namespace {

// Forty digits: more than a stored real can hold.
const std::string kHugeFunction = "\"1000000000000000000000000000000000000000sin(x)\"";
// 2*pi/B is beyond the 32-bit range of the whole-number test.
const std::string kTinyB = "\"sin(0.0000000001x)\"";
// Every value text fits the whole-number test, but the derivative's coefficient 3*10^9 does not.
const std::string kHugeDerivative = "\"2sin(1500000000x)\"";
// Where every message box stands.
constexpr Rect kMessageBoxRect = Rect::FromCorners(150, 150, 490, 300);

HeadlessResult RunSession(const std::string& script, std::optional<std::size_t> heap_limit = {}) {
  HeadlessOptions options;
  options.script = script;
  options.platform.seed = 1;
  options.platform.heap_limit = heap_limit;
  options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
  return RunHeadlessSession(options);
}

// The tune as (offset from its first tone, frequency, duration).
std::vector<SoundEvent> ExpectedTune(std::uint64_t start) {
  const std::vector<SoundEvent> relative = {
      {0, 262, 500},    {510, 262, 500},  {1010, 262, 200}, {1220, 262, 500},
      {1730, 312, 400}, {2130, 294, 200}, {2330, 294, 400}, {2740, 262, 200},
      {2940, 262, 400}, {3350, 247, 200}, {3550, 262, 400},
  };
  std::vector<SoundEvent> tune;
  for (auto e : relative) tune.push_back({start + e.start_ms, e.hz, e.duration_ms});
  return tune;
}

TEST(ErrorTune, ElevenTonesWithTheirPitchesStartsAndDurations) {
  const auto result = RunSession("Enter F2 " + kHugeFunction + " Enter");
  ASSERT_EQ(result.sounds.size(), 11u);
  EXPECT_EQ(result.sounds, ExpectedTune(result.sounds.front().start_ms));
  // The message box waits after the tune: 3.95 s from the first tone.
  EXPECT_EQ(result.end_ms, result.sounds.front().start_ms + 3950);
}

TEST(ErrorTune, PlayNoteSoundsKnownNotesAndRestsOnOthers) {
  struct Case {
    std::int16_t note;
    std::optional<std::uint32_t> hz;
  };
  for (const Case& c : std::vector<Case>{{7, 494}, {-3, 312}, {-6, 416}, {15, {}}, {-1, {}}}) {
    HeadlessHost host(KeyScript{}, 3'600'000);
    Platform platform(host, PlatformOptions{});
    PlayNote(platform, c.note, 100);
    host.Finish();
    EXPECT_EQ(host.NowMs(), 100u) << c.note;
    if (c.hz) {
      EXPECT_EQ(host.sounds(), (std::vector<SoundEvent>{{0, *c.hz, 100}})) << c.note;
    } else {
      EXPECT_TRUE(host.sounds().empty()) << c.note;
    }
  }
}

TEST(FatalError, FirstFailureRestartsAtTheMainScreenWithTheAboutBox) {
  const auto fresh_about = RunSession("");  // the about box over a fresh main screen, at start
  const auto fresh_guard = RunSession("Enter F4");
  const auto restarted = RunSession("Enter F2 " + kHugeFunction + " Enter Enter");
  EXPECT_EQ(restarted.exit_status, 0);
  EXPECT_EQ(restarted.screen.pixels(), fresh_about.screen.pixels());
  // The function model was cleared by the restart: F4 asks for a function as at a fresh start.
  const auto after =
      RunSession("Enter F2 \"sin(x)\" Enter F2 " + kHugeFunction + " Enter Enter Enter F4");
  EXPECT_EQ(after.screen.pixels(), fresh_guard.screen.pixels());
}

TEST(FatalError, FailureInsideTheAnalysisWindowLeavesNothingOfIt) {
  const auto fresh = RunSession("Enter");
  const auto result = RunSession("Enter F2 " + kTinyB + " Enter F4 Enter Enter");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.sounds.size(), 11u);
  EXPECT_EQ(result.screen.pixels(), fresh.screen.pixels());
}

TEST(FatalError, FailingDerivativeLeavesTheEmptyAnalysisWindowUnderTheErrorBox) {
  const auto failure = RunSession("Enter F2 " + kHugeDerivative + " Enter F4");
  ASSERT_EQ(failure.exit_status, 0);
  ASSERT_FALSE(failure.failure.has_value());
  // The same window with its lines, and the same error box over a plain graph.
  const auto window = RunSession("Enter F2 \"2sin(3x+1)\" Enter F4");
  const auto box = RunSession("Enter F2 " + kHugeFunction + " Enter");
  const Rect panel_inside = Rect::FromCorners(kTextPanelRect.left + 1, kTextPanelRect.top + 1,
                                              kTextPanelRect.right - 1, kTextPanelRect.bottom - 1);
  int box_differences = 0;
  int window_differences = 0;
  int ink_in_panel = 0;
  for (std::int32_t y = kTextWindowRect.top; y <= kTextWindowRect.bottom; ++y) {
    for (std::int32_t x = kTextWindowRect.left; x <= kTextWindowRect.right; ++x) {
      const Colour pixel = failure.screen.At(x, y);
      if (kMessageBoxRect.Contains({x, y})) {
        box_differences += pixel != box.screen.At(x, y) ? 1 : 0;
      } else if (panel_inside.Contains({x, y})) {
        ink_in_panel += pixel != kLightGrey ? 1 : 0;  // no line was written
      } else {
        window_differences += pixel != window.screen.At(x, y) ? 1 : 0;  // frame, title, panel edge
      }
    }
  }
  EXPECT_EQ(box_differences, 0);
  EXPECT_EQ(window_differences, 0);
  EXPECT_EQ(ink_in_panel, 0);

  // The tune, then the restart at the about box over a fresh main screen.
  EXPECT_EQ(failure.sounds,
            ExpectedTune(failure.sounds.empty() ? 0 : failure.sounds.front().start_ms));
  const auto restarted = RunSession("Enter F2 " + kHugeDerivative + " Enter F4 Enter");
  EXPECT_EQ(restarted.screen.pixels(), RunSession("").screen.pixels());
  EXPECT_EQ(RunSession("Enter F2 " + kHugeDerivative + " Enter F4 Enter Enter F4").screen.pixels(),
            RunSession("Enter F4").screen.pixels());
}

TEST(FatalError, SecondFailureEndsTheProgramWithItsNumber) {
  const auto result =
      RunSession("Enter F2 " + kHugeFunction + " Enter Enter Enter F2 " + kHugeFunction + " Enter");
  EXPECT_EQ(result.exit_status, 205);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(*result.failure, FailureNumber::kFloatingPointOverflow);
  EXPECT_EQ(result.sounds.size(), 11u);  // one tune only
}

TEST(FatalError, SecondFailureOfAnotherKindReportsItsOwnNumber) {
  const auto result =
      RunSession("Enter F2 " + kHugeFunction + " Enter Enter Enter F2 " + kTinyB + " Enter F4");
  EXPECT_EQ(result.exit_status, 207);
}

TEST(FatalError, QuitKeyInTheErrorBoxEndsWithTheFarewell) {
  for (const char* quit : {"F10", "Ctrl-Q", "Alt-X"}) {
    const auto result = RunSession("Enter F2 " + kHugeFunction + " Enter " + quit);
    EXPECT_EQ(result.exit_status, 0) << quit;
    ASSERT_FALSE(result.console.empty());
    EXPECT_EQ(result.console.back().utf8_line, "Until next time...") << quit;
  }
}

TEST(FatalError, NoHeapForTheCaptureEndsWithTheReportAfterTheTune) {
  const std::size_t capture = Graphics::ImageSize(75, 110, 565, 370);
  const auto result = RunSession("", capture - 1);
  EXPECT_EQ(result.exit_status, 203);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(*result.failure, FailureNumber::kHeapOverflow);
  EXPECT_EQ(result.sounds.size(), 11u);
  // One capture's worth is enough for the whole program.
  const auto enough = RunSession("Enter F1 Esc F4 Esc Enter F10", capture);
  EXPECT_EQ(enough.exit_status, 0);
}

}  // namespace
}  // namespace vellumar

namespace vellumar {
namespace {

TEST(FatalError, FinalScreenOfAnUnhandledFailureShowsTheHalfDrawnGraph) {
  // The second failure comes in the middle of the plot, after the input window has closed.
  const auto result = RunSession("Enter F2 " + kHugeFunction + " Enter Enter Enter F2 " +
                                 "\"100000000sin(x+9.84375)\" Enter");
  ASSERT_EQ(result.exit_status, 207);
  const auto dialog_open = RunSession("Enter F2");
  // Inside the input field: light grey while the dialog is open, gone in the final screen.
  ASSERT_EQ(dialog_open.screen.At(300, 250), kLightGrey);
  EXPECT_NE(result.screen.At(300, 250), kLightGrey);
  // The graph starts on the axis at column 5 and leaves the screen at once: its first line
  // crosses the plot area above the axis before the rows grow beyond 32 bits.
  int coloured = 0;
  for (int y = 4; y < 230; ++y) coloured += result.screen.At(5, y) != kBlack ? 1 : 0;
  EXPECT_GT(coloured, 100);
}

}  // namespace
}  // namespace vellumar
