// Whole sessions of the graph commands and the demo through the headless host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/real_literals.h"
#include "plot/plot_test_support.h"
#include "plot/plotter.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"

namespace vellumar {
namespace {

// Runs one key script from start to end. The data directory points into the source tree, so the
// assets are found whatever directory the test starts in, and the fixed default seed makes random
// choices repeat.
HeadlessResult RunSession(const std::string& script, std::uint32_t seed = 1) {
  HeadlessOptions options;
  options.script = script;
  options.platform.seed = seed;
  options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
  return RunHeadlessSession(options);
}

bool SameScreen(const Screen& a, const Screen& b) {
  return a.pixels() == b.pixels();
}

// The main screen as the menu loop first shows it, with the real font.
std::unique_ptr<plot_test::Session> MainScreen() {
  auto s = std::make_unique<plot_test::Session>();
  // The session starts with the artificial test font. It has to be replaced before ClearPlot draws
  // any text, or the screen could not match a real run pixel for pixel.
  LoadFont(VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt", s->state.font);
  ClearPlot(s->platform, s->state);
  return s;
}

bool IsTypedGraphColour(Colour c) {
  return c == kLightGrey || (c >= 9 && c <= 15);
}

TEST(PlotSession, NewGraphDrawsTheTypedFunction) {
  const auto result = RunSession("Enter F2 \"2sin(3x+1)\" Enter");
  EXPECT_EQ(result.exit_status, 0);
  // Exactly one of the typed graph colours gives this screen.
  int matches = 0;
  // The program picks the colour at random, so the test tries each candidate on a fresh screen. A
  // curve left from an earlier try would spoil the comparison.
  for (const Colour colour : {7, 9, 10, 11, 12, 13, 14, 15}) {
    auto expected = MainScreen();
    PlotFunction(expected->platform, expected->state, FunctionKind::kSin, Stored(2), Stored(3),
                 Stored(1), colour, false);
    matches += SameScreen(result.screen, expected->screen());
  }
  EXPECT_EQ(matches, 1);
}

TEST(PlotSession, UnrecognisedTextLeavesTheScreen) {
  const auto result = RunSession("Enter shot:before.png F2 \"2*sin(x)\" Enter Enter");
  ASSERT_EQ(result.shots.size(), 1u);
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
  // The second comparison uses a screen built without the script, so a fault already present in
  // the earlier shot would still show.
  EXPECT_TRUE(SameScreen(result.screen, MainScreen()->screen()));
}

TEST(PlotSession, TwoGraphsStayUntilF3) {
  const auto result =
      RunSession("Enter shot:start.png F2 \"sin(x)\" Enter F2 \"cos(x)\" Enter shot:both.png F3");
  ASSERT_EQ(result.shots.size(), 2u);
  const Screen& both = result.shots[1].screen;
  // Points of SIN and of COS away from the axes.
  const struct {
    std::int32_t x, y;
  } kPoints[] = {{352, 213}, {370, 208}, {5, 227}, {352, 223}, {420, 272}};
  // A unit is 32 pixels and the origin is at 320,240. Column 352 is x = 1: sin 1 = 0.841 gives row
  // 240 - 27 = 213, and cos 1 = 0.540 gives row 223.
  for (const auto& p : kPoints) {
    EXPECT_TRUE(IsTypedGraphColour(both.At(p.x, p.y))) << p.x << "," << p.y;
  }
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
}

TEST(PlotSession, DemoWithAKeyWaitingDrawsNothing) {
  const auto result = RunSession("Enter shot:start.png [F5 Space]");
  ASSERT_EQ(result.shots.size(), 1u);
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
  // An unchanged clock shows that neither an animated wave nor a pause was begun.
  EXPECT_EQ(result.end_ms, result.shots[0].time_ms);
}

TEST(PlotSession, KeyDuringTheDemoEndsItAtTheNextCheck) {
  const auto result = RunSession("Enter shot:start.png F5 wait:100 Space");
  ASSERT_EQ(result.shots.size(), 1u);
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
  // One graph and its pause: 500 ms for TG or CTG, 1260 ms more for SIN or COS.
  const std::uint64_t took = result.end_ms - result.shots[0].time_ms;
  // Space comes after 100 ms, well before either total, so the key takes effect only once the
  // graph and its pause are over.
  EXPECT_TRUE(took == 500 || took == 1760) << took;
}

TEST(PlotSession, QuitKeyDuringTheDemoEndsTheProgram) {
  const auto result = RunSession("Enter F5 wait:3000 F10");
  EXPECT_EQ(result.exit_status, 0);
  ASSERT_FALSE(result.console.empty());
  EXPECT_EQ(result.console.back().utf8_line, "Until next time...");
}

TEST(PlotSession, DemoIsReproducibleWithAFixedSeed) {
  const std::string script = "Enter F5 wait:4000 shot:demo.png wait:10 Space";
  const auto first = RunSession(script, 99);
  const auto second = RunSession(script, 99);
  ASSERT_EQ(first.shots.size(), 1u);
  ASSERT_EQ(second.shots.size(), 1u);
  // The two runs share nothing but the script and the seed, so equal screens mean that the demo
  // draws all its random choices from the seeded generator.
  EXPECT_TRUE(SameScreen(first.shots[0].screen, second.shots[0].screen));
  // Something was drawn by then.
  EXPECT_FALSE(SameScreen(first.shots[0].screen, first.screen));
}

}  // namespace
}  // namespace vellumar
