// The scale modes' arithmetic: where the picture goes, the window's opening size, the filter.
#include "shell/scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumar {
namespace {

constexpr ScaleMode kAuto{};
constexpr ScaleMode kInteger{ScaleKind::kInteger, 0};
constexpr ScaleMode kFit{ScaleKind::kFit, 0};
constexpr ScaleMode Fixed(int n) {
  return {ScaleKind::kFixed, n};
}

std::string Name(ScaleMode mode) {
  switch (mode.kind) {
    case ScaleKind::kAuto:
      return "auto";
    case ScaleKind::kInteger:
      return "integer";
    case ScaleKind::kFit:
      return "fit";
    case ScaleKind::kFixed:
      return std::to_string(mode.factor);
  }
  return "?";
}

TEST(PlacePicture, OutputAndModeGiveThePicturesRectangleAndItsWholeFactor) {
  const struct {
    PixelSize output;
    ScaleMode mode;
    PixelRect rect;
    int upscale;
  } cases[] = {
      // A laptop screen: integer gives only 1x, so the default fits, sharp from 2x.
      {{1366, 768}, kFit, {171, 0, 1024, 768}, 2},
      {{1366, 768}, kAuto, {171, 0, 1024, 768}, 2},
      {{1366, 768}, kInteger, {363, 144, 640, 480}, 1},
      {{1920, 1080}, kInteger, {320, 60, 1280, 960}, 2},
      {{1920, 1080}, kAuto, {320, 60, 1280, 960}, 2},
      {{1920, 1080}, kFit, {240, 0, 1440, 1080}, 3},
      {{1024, 768}, kFit, {0, 0, 1024, 768}, 2},
      {{2560, 1440}, kAuto, {320, 0, 1920, 1440}, 3},
      {{2560, 1440}, kInteger, {320, 0, 1920, 1440}, 3},
      {{640, 480}, kAuto, {0, 0, 640, 480}, 1},
      {{1280, 960}, kFit, {0, 0, 1280, 960}, 2},
      // A fixed factor where it fits; where it does not, the picture is fitted, never cut.
      {{1920, 1080}, Fixed(1), {640, 300, 640, 480}, 1},
      {{1920, 1080}, Fixed(2), {320, 60, 1280, 960}, 2},
      {{1920, 1080}, Fixed(3), {240, 0, 1440, 1080}, 3},
      // Odd sizes: wider or taller than 4:3, one pixel short of a multiple.
      {{1279, 959}, kInteger, {319, 239, 640, 480}, 1},
      {{1279, 959}, kAuto, {0, 0, 1278, 959}, 2},
      {{1000, 2000}, kInteger, {180, 760, 640, 480}, 1},
      {{1000, 2000}, kAuto, {0, 625, 1000, 750}, 2},
      {{1281, 961}, kAuto, {0, 0, 1280, 960}, 2},
      {{641, 481}, kFit, {0, 0, 641, 480}, 2},
      // Below 640x480 every mode shrinks the picture to fit.
      {{320, 240}, kInteger, {0, 0, 320, 240}, 1},
      {{640, 240}, kInteger, {160, 0, 320, 240}, 1},
      {{639, 479}, kAuto, {0, 0, 638, 479}, 1},
      {{600, 400}, Fixed(2), {33, 0, 533, 400}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.output.w) + "x" + std::to_string(c.output.h) + " " +
                 Name(c.mode));
    const Placement placed = PlacePicture(c.output, c.mode);
    EXPECT_EQ(placed.rect, c.rect)
        << placed.rect.x << "," << placed.rect.y << " " << placed.rect.w << "x" << placed.rect.h;
    EXPECT_EQ(placed.upscale, c.upscale);
  }
}

// The page's rule: a whole multiple only where it uses three quarters of the largest 4:3 picture.
TEST(PlaceFillingPicture, WholeMultiplesOnlyWhereTheyLeaveAtMostAQuarterUnused) {
  const struct {
    const char* what;
    PixelSize output;
    PixelRect rect;
    int upscale;
  } cases[] = {
      {"a projector: twice the screen uses 79%", {1920, 1080}, {320, 60, 1280, 960}, 2},
      {"a 1024x768 tablet at 2x: twice the screen would use 48%",
       {2048, 1380},
       {104, 0, 1840, 1380},
       3},
      {"a wide desktop: twice the screen would use 54%", {2560, 1300}, {413, 0, 1733, 1300}, 3},
      {"three times the screen fills the height", {2560, 1440}, {320, 0, 1920, 1440}, 3},
      {"twice the screen exactly", {1280, 960}, {0, 0, 1280, 960}, 2},
      {"just at three quarters: whole", {1478, 1108}, {99, 74, 1280, 960}, 2},
      {"just past three quarters: fitted", {1480, 1110}, {0, 0, 1480, 1110}, 3},
      {"below twice the screen, as the window", {1366, 768}, {171, 0, 1024, 768}, 2},
      {"below the screen", {500, 400}, {0, 12, 500, 375}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Placement placed = PlaceFillingPicture(c.output);
    EXPECT_EQ(placed.rect, c.rect)
        << placed.rect.x << "," << placed.rect.y << " " << placed.rect.w << "x" << placed.rect.h;
    EXPECT_EQ(placed.upscale, c.upscale);
  }
}

TEST(InitialWindowSize, LargestThatFitsTheUsableDesktopLessTheFrameNeverBelow640x480) {
  const FrameBorders none{};
  const FrameBorders title{24, 1, 1, 1};
  const struct {
    PixelSize usable;
    FrameBorders borders;
    ScaleMode mode;
    PixelSize inside;
  } cases[] = {
      {{1920, 1080}, none, kAuto, {1280, 960}},
      {{1920, 1080}, title, kAuto, {1280, 960}},
      // A panel of 40 and a title bar of 24 leave 1016 rows: still room for 2x.
      {{1920, 1040}, title, kAuto, {1280, 960}},
      // With 950 rows left only fit can use the room.
      {{1920, 975}, title, kAuto, {1266, 950}},
      {{1920, 975}, title, kInteger, {640, 480}},
      {{1366, 768}, none, kAuto, {1024, 768}},
      {{1366, 768}, title, kAuto, {990, 743}},
      {{1366, 740}, title, kFit, {953, 715}},
      {{1366, 768}, title, kInteger, {640, 480}},
      {{1280, 1024}, none, kAuto, {1280, 960}},
      {{1280, 900}, none, kAuto, {1200, 900}},
      {{3840, 2160}, none, kAuto, {2560, 1920}},
      {{3840, 2160}, title, Fixed(2), {1280, 960}},
      {{3840, 2160}, title, Fixed(5), {2846, 2135}},
      {{1024, 768}, none, kAuto, {1024, 768}},
      {{1024, 768}, title, kFit, {990, 743}},
      // A desktop too small for the least window: the window still gets 640x480.
      {{800, 600}, {130, 0, 0, 0}, kAuto, {640, 480}},
      {{600, 400}, none, kAuto, {640, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.usable.w) + "x" + std::to_string(c.usable.h) + " top " +
                 std::to_string(c.borders.top) + " " + Name(c.mode));
    const PixelSize inside = InitialWindowSize(c.usable, c.borders, c.mode);
    EXPECT_EQ(inside, c.inside) << inside.w << "x" << inside.h;
  }
}

TEST(ParseScaleMode, TakesIntegerFitOrAWholeFactor) {
  EXPECT_EQ(ParseScaleMode("integer"), kInteger);
  EXPECT_EQ(ParseScaleMode("fit"), kFit);
  EXPECT_EQ(ParseScaleMode("1"), Fixed(1));
  EXPECT_EQ(ParseScaleMode("3"), Fixed(3));
  EXPECT_EQ(ParseScaleMode("16"), Fixed(16));
  for (const char* bad : {"", "0", "17", "-2", "2x", "1.5", "Fit", "auto", "003", " 2"}) {
    EXPECT_FALSE(ParseScaleMode(bad)) << '"' << bad << '"';
  }
}

// The sharp filter, seen as a user sees it: no source pixel is lost, none takes more room than
// its share, and an edge is never more than one blended pixel wide.
TEST(SharpTaps, EachSourcePixelKeepsItsShareWithEdgesOnePixelSoft) {
  const struct {
    int output;
    int source;
    int upscale;
  } cases[] = {
      {1024, 640, 2}, {768, 480, 2}, {1440, 640, 3}, {1080, 480, 3}, {641, 640, 2},
      {1279, 640, 2}, {989, 640, 2}, {743, 480, 2},  {2131, 480, 5}, {1280, 640, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.output));
    const std::vector<Tap> taps = SharpTaps(c.output, c.source, c.upscale);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.output));
    const double share = static_cast<double>(c.output) / c.source;
    std::vector<double> weight(static_cast<std::size_t>(c.source), 0.0);
    std::vector<double> best(static_cast<std::size_t>(c.source), 0.0);
    // How many output pixels blend source i with i + 1: an edge one pixel soft at most.
    std::vector<int> edge(static_cast<std::size_t>(c.source), 0);
    for (std::size_t j = 0; j < taps.size(); ++j) {
      const Tap& t = taps[j];
      ASSERT_LT(t.first, c.source);
      ASSERT_LT(t.second, c.source);
      const bool blended = t.weight != 0;
      if (blended) {
        // Two neighbours, in order, never a skip.
        EXPECT_EQ(t.second, t.first + 1) << "output " << j;
        ++edge[t.first];
      }
      const double second = t.weight / static_cast<double>(kTapOne);
      weight[t.first] += 1 - second;
      weight[t.second] += second;
      best[t.first] = std::max(best[t.first], 1 - second);
      best[t.second] = std::max(best[t.second], second);
      if (j > 0) {
        EXPECT_GE(t.first, taps[j - 1].first) << "output " << j;
      }
    }
    for (int i = 0; i < c.source; ++i) {
      EXPECT_LE(edge[i], 1) << "edge after source " << i;
      EXPECT_GE(best[i], 0.5) << "source " << i << " has no pixel of its own";
      // Its share of the output, within one pixel: no pixel doubled unevenly.
      EXPECT_NEAR(weight[i], share, 1.0) << "source " << i;
    }
  }
}

TEST(SharpTaps, AWholeMultipleIsPlainRepetition) {
  for (const int factor : {1, 2, 3}) {
    const std::vector<Tap> taps = SharpTaps(640 * factor, 640, factor);
    for (int j = 0; j < 640 * factor; ++j) {
      EXPECT_EQ(taps[j], (Tap{static_cast<std::uint16_t>(j / factor),
                              static_cast<std::uint16_t>(j / factor), 0}))
          << factor << "x, output " << j;
    }
  }
}

}  // namespace
}  // namespace vellumar
