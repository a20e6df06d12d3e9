// The screen buffer: clipped points, pattern fills anchored to the screen, and the line raster.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vellumar {
namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

__extension__ typedef __int128 Wide;

// The line raster written out step by step: for the major axis step i = 0..n the minor offset
// is floor((2*i*m + n) / (2*n)). Walks every step, so only for short lines.
std::unique_ptr<Screen> NaiveLine(Point a, Point b, Colour colour) {
  auto screen = std::make_unique<Screen>();
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const std::int64_t n = x_major ? adx : ady, m = x_major ? ady : adx;
  const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  for (std::int64_t i = 0; i <= n; ++i) {
    const std::int64_t q = n == 0 ? 0 : (2 * i * m + n) / (2 * n);
    const std::int64_t x = a.x + sx * (x_major ? i : q);
    const std::int64_t y = a.y + sy * (x_major ? q : i);
    screen->Plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
  }
  return screen;
}

// The same raster for lines of any length: only the steps whose major coordinate is on the
// screen are visited, and each minor offset is computed on its own in 128 bits.
std::unique_ptr<Screen> ReferenceLine(Point a, Point b, Colour colour) {
  auto screen = std::make_unique<Screen>();
  const Wide dx = Wide{b.x} - a.x, dy = Wide{b.y} - a.y;
  const Wide adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;
  const Wide n = x_major ? adx : ady, m = x_major ? ady : adx;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const Wide major_start = x_major ? a.x : a.y;
  const int major_sign = x_major ? sx : sy;
  const Wide major_limit = x_major ? kScreenWidth : kScreenHeight;
  for (Wide major = 0; major < major_limit; ++major) {
    const Wide i = (major - major_start) * major_sign;
    if (i < 0 || i > n) continue;
    const Wide q = n == 0 ? 0 : (2 * i * m + n) / (2 * n);
    const Wide minor = (x_major ? a.y : a.x) + (x_major ? sy : sx) * q;
    if (minor < 0 || minor >= (x_major ? kScreenHeight : kScreenWidth)) continue;
    const auto mi = static_cast<std::int32_t>(minor);
    const auto ma = static_cast<std::int32_t>(major);
    screen->Plot(x_major ? ma : mi, x_major ? mi : ma, colour);
  }
  return screen;
}

std::unique_ptr<Screen> DrawnLine(Point a, Point b, Colour colour) {
  auto screen = std::make_unique<Screen>();
  screen->DrawLine(a, b, colour);
  return screen;
}

std::string Describe(Point a, Point b) {
  return "(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") - (" + std::to_string(b.x) +
         ", " + std::to_string(b.y) + ")";
}

// The first pixel where two screens differ, for a readable failure.
std::string FirstDifference(const Screen& got, const Screen& want) {
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      if (got.At(x, y) != want.At(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(got.At(x, y)) + ", want " + std::to_string(want.At(x, y));
      }
    }
  }
  return "same";
}

std::vector<Point> LitPixels(const Screen& screen) {
  std::vector<Point> lit;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      if (screen.At(x, y) != kBlack) lit.push_back({x, y});
    }
  }
  return lit;
}

TEST(ScreenPlot, SetsOnePixelAndIgnoresPointsOffTheScreen) {
  Screen screen;
  const std::vector<Point> off = {{-1, 0},    {0, -1},  {640, 0},         {0, 480},
                                  {640, 480}, {-1, -1}, {kMin32, kMin32}, {kMax32, kMax32}};
  for (Point p : off) screen.Plot(p.x, p.y, kWhite);
  EXPECT_TRUE(LitPixels(screen).empty());
  EXPECT_EQ(screen.generation(), 0u);

  for (Point p : std::vector<Point>{{0, 0}, {639, 0}, {0, 479}, {639, 479}}) {
    screen.Plot(p.x, p.y, 0x1C);  // only the low four bits count
    EXPECT_EQ(screen.At(p.x, p.y), 0x0C);
  }
  EXPECT_EQ(LitPixels(screen).size(), 4u);
  EXPECT_EQ(screen.At(-1, 0), kBlack);
  EXPECT_EQ(screen.At(640, 479), kBlack);
}

// Buffers of screens that are gone are used again: a new screen is still black wherever it was
// not drawn on, and a copy is the screen it copies, whatever the buffer held before. More
// screens than are kept are made and dropped, so both new and used buffers are met.
TEST(ScreenBuffer, ANewScreenIsBlackAndACopyExactWhateverBufferItGets) {
  Screen pattern;
  pattern.FillRect(kScreenRect, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, 9, 6);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<Screen>> screens;
    for (int i = 0; i < 6; ++i) {
      auto fresh = std::make_unique<Screen>();
      fresh->Plot(i, round, kWhite);
      EXPECT_EQ(LitPixels(*fresh), (std::vector<Point>{{i, round}})) << round << ", " << i;
      fresh->FillRect(kScreenRect, kSolidPattern, static_cast<Colour>(i + 1), kBlack);
      screens.push_back(std::move(fresh));
      auto copy = std::make_unique<Screen>(pattern);
      EXPECT_TRUE(copy->pixels() == pattern.pixels()) << round << ", " << i;
      screens.push_back(std::move(copy));
    }
  }
}

TEST(ScreenGeneration, CountsChangesOnlyAndOnlyGoesUp) {
  Screen screen;
  std::uint64_t last = screen.generation();
  const auto changed = [&] {
    const bool bumped = screen.generation() > last;
    last = screen.generation();
    return bumped;
  };
  screen.Plot(5, 5, kWhite);
  EXPECT_TRUE(changed());
  screen.Plot(5, 5, kWhite);
  EXPECT_FALSE(changed()) << "same colour again";
  screen.DrawLine({0, 0}, {100, 50}, kBlue);
  EXPECT_TRUE(changed());
  screen.DrawLine({-10, -10}, {-1000, 5}, kBlue);
  EXPECT_FALSE(changed()) << "a line wholly off the screen";
  screen.FillRect({10, 10, 20, 20}, kSolidPattern, kMagenta, kBlack);
  EXPECT_TRUE(changed());
  screen.FillRect({700, 10, 800, 20}, kSolidPattern, kMagenta, kBlack);
  EXPECT_FALSE(changed()) << "a bar wholly off the screen";
  screen.FillRect(kScreenRect, kSolidPattern, kBlack, kBlack);
  EXPECT_TRUE(changed());
}

TEST(ScreenFillRect, PatternIsAnchoredToTheScreenNotToTheRectangle) {
  const FillPattern pattern = {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
  const Rect area{13, 5, 42, 30};
  Screen screen;
  screen.FillRect(kScreenRect, kSolidPattern, kDarkGrey, kDarkGrey);
  screen.FillRect(area, pattern, kWhite, kBlue);
  for (std::int32_t y = 0; y < 40; ++y) {
    for (std::int32_t x = 0; x < 60; ++x) {
      Colour want = kDarkGrey;
      if (area.Contains({x, y})) {
        want = (pattern[y % 8] >> (7 - x % 8)) & 1 ? kWhite : kBlue;
      }
      ASSERT_EQ(screen.At(x, y), want) << x << ", " << y;
    }
  }
}

TEST(ScreenFillRect, ClipsAtEveryEdgeAndIgnoresEmptyRectangles) {
  struct Case {
    Rect area;
    Rect visible;  // empty when nothing shows
  };
  const std::vector<Case> cases = {
      {{-5, -5, 3, 2}, {0, 0, 3, 2}},
      {{630, 470, 700, 600}, {630, 470, 639, 479}},
      {{-100, 200, 1000, 201}, {0, 200, 639, 201}},
      {{kMin32, kMin32, kMax32, kMax32}, kScreenRect},
      {{640, 0, 700, 10}, {}},
      {{0, 480, 10, 500}, {}},
      {{-20, -20, -1, -1}, {}},
      {{10, 10, 9, 20}, {}},  // right of left: empty
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.FillRect(c.area, kSolidPattern, kWhite, kBlack);
    const auto lit = LitPixels(screen);
    EXPECT_EQ(lit.size(), static_cast<std::size_t>(c.visible.width()) * c.visible.height());
    for (Point p : lit) ASSERT_TRUE(c.visible.Contains(p)) << p.x << ", " << p.y;
  }
}

TEST(ScreenLine, LightsTheDefinedRasterWithBothEndPoints) {
  struct Case {
    Point from, to;
    std::vector<Point> pixels;  // in raster order
  };
  const std::vector<Case> cases = {
      {{7, 9}, {7, 9}, {{7, 9}}},
      {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // halves round upwards
      {{4, 2},
       {0, 0},
       {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},  // halves go on away from the start
      {{10, 10}, {13, 10}, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {{10, 13}, {10, 10}, {{10, 13}, {10, 12}, {10, 11}, {10, 10}}},
      {{5, 5}, {8, 8}, {{5, 5}, {6, 6}, {7, 7}, {8, 8}}},
      {{5, 5}, {2, 8}, {{5, 5}, {4, 6}, {3, 7}, {2, 8}}},
      {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},  // y-major
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.DrawLine(c.from, c.to, kWhite);
    auto want = std::make_unique<Screen>();
    for (Point p : c.pixels) want->Plot(p.x, p.y, kWhite);
    EXPECT_EQ(FirstDifference(screen, *want), "same") << Describe(c.from, c.to);
    EXPECT_EQ(LitPixels(screen).size(), c.pixels.size()) << Describe(c.from, c.to);
  }
}

TEST(ScreenLine, ClippedRasterEqualsTheNaiveRasterOnRandomShortLines) {
  std::mt19937 random(20240521);
  std::uniform_int_distribution<std::int32_t> x_range(-300, 940), y_range(-300, 780);
  for (int k = 0; k < 400; ++k) {
    const Point a{x_range(random), y_range(random)}, b{x_range(random), y_range(random)};
    const auto got = DrawnLine(a, b, kWhite);
    const auto want = NaiveLine(a, b, kWhite);
    ASSERT_EQ(FirstDifference(*got, *want), "same") << Describe(a, b);
  }
}

TEST(ScreenLine, ClippedRasterEqualsTheNaiveRasterAcrossEveryEdgeAndCorner) {
  std::mt19937 random(7);
  // For each edge and each corner, one end inside the screen and the other just beyond it;
  // and lines that pass a corner outside, nearly touching it.
  struct Zone {
    std::int32_t x_low, x_high, y_low, y_high;
  };
  const std::vector<Zone> outside = {
      {-40, -1, 0, 479},  {640, 680, 0, 479},  {0, 639, -40, -1},   {0, 639, 480, 520},
      {-40, -1, -40, -1}, {640, 680, -40, -1}, {-40, -1, 480, 520}, {640, 680, 480, 520},
  };
  std::uniform_int_distribution<std::int32_t> in_x(0, 639), in_y(0, 479);
  for (const Zone& z : outside) {
    std::uniform_int_distribution<std::int32_t> ox(z.x_low, z.x_high), oy(z.y_low, z.y_high);
    for (int k = 0; k < 60; ++k) {
      const Point inside{in_x(random), in_y(random)}, beyond{ox(random), oy(random)};
      for (auto [a, b] : {std::pair{inside, beyond}, std::pair{beyond, inside}}) {
        const auto got = DrawnLine(a, b, kWhite);
        ASSERT_EQ(FirstDifference(*got, *NaiveLine(a, b, kWhite)), "same") << Describe(a, b);
      }
    }
  }
  // Through the neighbourhood of each corner from one outer side to the other.
  for (std::int32_t d = -3; d <= 3; ++d) {
    const std::vector<std::pair<Point, Point>> corner_lines = {
        {{-20, 20 + d}, {20 + d, -20}},  {{619 - d, -20}, {659, 20 + d}},
        {{-20, 459 - d}, {20 + d, 499}}, {{619 - d, 499}, {659, 459 + d}},
        {{-1, 10 + d}, {10 + d, -1}},    {{629 + d, -1}, {640, 10 + d}},
    };
    for (auto [a, b] : corner_lines) {
      ASSERT_EQ(FirstDifference(*DrawnLine(a, b, kWhite), *NaiveLine(a, b, kWhite)), "same")
          << Describe(a, b);
    }
  }
}

TEST(ScreenLine, FarOffEndPointsKeepTheirSlopeAndSide) {
  const std::int32_t g = 1'000'000'000;
  const std::vector<std::pair<Point, Point>> lines = {
      {{320, 240}, {320 + g, 240 + g / 2}},
      {{320, 240}, {320 - g, 240 + g / 3}},
      {{-g, -g}, {g, g}},
      {{-g, 100}, {g, 300}},
      {{100, -g}, {300, g}},
      {{367, 200}, {368, -30000}},  // a column's row far above the screen
      {{371, 100}, {372, 830}},     // and one below it
      {{0, 0}, {g, 1}},
      {{639, 479}, {-g, 478}},
      {{kMin32, kMin32}, {kMax32, kMax32}},
      {{kMax32, kMin32}, {kMin32, kMax32}},
      {{kMin32, 0}, {kMax32, 0}},
      {{0, kMax32}, {0, kMin32}},
      {{kMin32, kMin32 / 2}, {kMax32, kMax32 / 2 + 500}},
      {{kMax32, 0}, {kMin32, 479}},
      {{-g, 2 * g}, {g, -2 * g}},
  };
  for (auto [a, b] : lines) {
    ASSERT_EQ(FirstDifference(*DrawnLine(a, b, kWhite), *ReferenceLine(a, b, kWhite)), "same")
        << Describe(a, b);
    ASSERT_EQ(FirstDifference(*DrawnLine(b, a, kWhite), *ReferenceLine(b, a, kWhite)), "same")
        << Describe(b, a);
  }
}

TEST(ScreenLine, ExtremeLinesLightTheExpectedPixels) {
  // The diagonal of the whole 32-bit plane crosses the screen on x == y.
  auto diagonal = DrawnLine({kMin32, kMin32}, {kMax32, kMax32}, kWhite);
  const auto lit = LitPixels(*diagonal);
  ASSERT_EQ(lit.size(), 480u);
  for (Point p : lit) EXPECT_EQ(p.x, p.y);

  EXPECT_EQ(LitPixels(*DrawnLine({kMin32, 0}, {kMax32, 0}, kWhite)).size(), 640u);
  EXPECT_EQ(LitPixels(*DrawnLine({639, kMax32}, {639, kMin32}, kWhite)).size(), 480u);
  // x + y == -1 all along: never on the screen.
  EXPECT_TRUE(LitPixels(*DrawnLine({kMin32, kMax32}, {kMax32, kMin32}, kWhite)).empty());

  // A column of a steep graph: from (367, 200) up to a row far above, the screen shows
  // column 367 alone, rows 0 to 200; the step to column 368 happens far above the screen.
  const auto steep = LitPixels(*DrawnLine({367, 200}, {368, -30000}, kWhite));
  ASSERT_EQ(steep.size(), 201u);
  for (Point p : steep) EXPECT_EQ(p.x, 367);
}

}  // namespace
}  // namespace vellumar
