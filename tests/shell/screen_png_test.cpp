// Screens written as PNG files read back as the same pixels, whatever the rows hold.
#include "shell/screen_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

using PixelRule = std::function<Colour(int x, int y)>;

Screen Paint(const PixelRule& rule) {
  Screen screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) screen.Plot(x, y, rule(x, y));
  }
  return screen;
}

struct Case {
  const char* name;
  PixelRule rule;
};

// Every pair of colours side by side in one byte; runs of repeated rows, rows that repeat the
// row two above but not the one above, a last row unlike the others; noise too dense to pack,
// whose data spans several chunks.
const Case kCases[] = {
    {"every pair of colours, then repeated rows",
     [](int x, int y) -> Colour {
       if (y == kScreenHeight - 1) return static_cast<Colour>((x * 7) & 15);
       const int row = y < 256 ? y : (y / 8) % 256;
       return static_cast<Colour>(x % 2 == 0 ? row / 16 : row % 16);
     }},
    {"rows alternating between two contents",
     [](int x, int y) -> Colour { return static_cast<Colour>(y % 2 == 0 ? x % 16 : 15 - x % 16); }},
    {"a single pixel of each colour in a black screen",
     [](int x, int y) -> Colour {
       return y == 100 && x >= 300 && x < 316 ? static_cast<Colour>(x - 300) : kBlack;
     }},
    {"noise",
     [](int x, int y) -> Colour { return static_cast<Colour>(test_support::Noise(x, y) & 15); }},
};

TEST(ScreenPng, ReadsBackAsTheSamePixels) {
  test_support::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Screen screen = Paint(c.rule);
    const auto path = dir.path() / "screen.png";
    ASSERT_TRUE(WriteScreenPng(screen, path));
    const auto read = test_support::ReadScreenPng(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->pixels() == screen.pixels());
  }
}

TEST(ScreenPng, AScreenNeverDrawnOnIsBlack) {
  test_support::TempDir dir;
  const auto path = dir.path() / "black.png";
  ASSERT_TRUE(WriteScreenPng(Screen{}, path));
  const auto read = test_support::ReadScreenPng(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->pixels() == Screen{}.pixels());
}

TEST(ScreenPng, DenseScreensSpanSeveralDataChunks) {
  test_support::TempDir dir;
  const auto path = dir.path() / "noise.png";
  ASSERT_TRUE(WriteScreenPng(Paint(kCases[3].rule), path));
  // Half a byte of noise a pixel does not pack below 150 KB: at least eighteen chunks of 8 KB.
  EXPECT_GT(std::filesystem::file_size(path), 18u * 8192u);
}

}  // namespace
}  // namespace vellumar
