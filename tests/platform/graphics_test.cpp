// The graphics operations over the screen: state, lines, bars, saved images and 8x8 text.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/screen.h"
#include "support/fake_host.h"

namespace vellumar {
namespace {

using test_support::FakeHost;

// Drives the drawing operations against a real in-memory screen and reads the pixels back to judge
// them. The fixture ties one Graphics to its own screen and a fake host that records mode changes,
// while the heap supplies the blocks that hold saved images. SetUp enters graphics mode before
// each fixture test, so a test begins with a black screen, a white colour, a solid white fill and
// one recorded mode call. Expected pictures come from bit arithmetic, a copy of the screen taken
// beforehand, or a second screen drawn directly. Where nothing may be drawn, the tests compare the
// screen's generation counter before and after.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { graphics_.InitGraph(); }

  // Fills the whole screen with noise in the sixteen colours. The same seed gives the same
  // picture, so a failing comparison can be repeated.
  void Scribble(std::uint32_t seed) {
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < kScreenHeight; ++y) {
      for (std::int32_t x = 0; x < kScreenWidth; ++x) {
        screen_->Plot(x, y, static_cast<Colour>(random() & 0x0F));
      }
    }
  }

  // Members are built in this order: graphics_ is constructed from *screen_ and host_, so both
  // must be declared above it.
  FakeHost host_;
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
  Graphics graphics_{*screen_, host_};
  Heap heap_;
};

TEST_F(GraphicsTest, InitGraphStartsFromAKnownState) {
  Scribble(1);
  graphics_.SetColor(3);
  graphics_.MoveTo(100, 100);
  graphics_.SetFillPattern({1, 2, 3, 4, 5, 6, 7, 8}, 4);
  graphics_.InitGraph();

  EXPECT_TRUE(graphics_.graphics_mode());
  // The first true comes from SetUp, the second from the call above.
  EXPECT_EQ(host_.graphics_mode_calls(), (std::vector<bool>{true, true}));
  for (Colour c : screen_->pixels()) ASSERT_EQ(c, kBlack);
  EXPECT_EQ(graphics_.colour(), kWhite);
  EXPECT_EQ(graphics_.current_point(), (Point{0, 0}));
  FillPattern user{};
  graphics_.GetFillPattern(user);
  EXPECT_EQ(user, kSolidPattern);
  // No getter used here shows the fill colour, so a small bar is drawn to prove that the pattern
  // and colour 4 set earlier are gone.
  graphics_.Bar(0, 0, 1, 1);  // the fill is solid white
  EXPECT_EQ(screen_->At(0, 0), kWhite);
  EXPECT_EQ(screen_->At(1, 1), kWhite);
}

TEST_F(GraphicsTest, CloseGraphLeavesGraphicsModeAndKeepsThePicture) {
  graphics_.PutPixel(10, 20, kMagenta);
  graphics_.CloseGraph();
  EXPECT_FALSE(graphics_.graphics_mode());
  EXPECT_EQ(host_.graphics_mode_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(screen_->At(10, 20), kMagenta);
}

TEST_F(GraphicsTest, LineDrawsBothEndsInTheCurrentColourAndLeavesTheCurrentPoint) {
  // 0x19 is 0001 1001 in binary; its low four bits, 1001, give colour 9.
  graphics_.SetColor(0x19);  // the low four bits count
  graphics_.MoveTo(5, 6);
  graphics_.Line(10, 10, 20, 15);
  EXPECT_EQ(screen_->At(10, 10), 9);
  EXPECT_EQ(screen_->At(20, 15), 9);
  EXPECT_EQ(graphics_.current_point(), (Point{5, 6}));
}

TEST_F(GraphicsTest, LineToMovesTheCurrentPointEvenOffTheScreen) {
  graphics_.SetColor(kLightGrey);
  graphics_.MoveTo(367, 200);
  // The end point lies far above the screen and must be kept as given. If it were clamped to the
  // top edge, the next LineTo would start elsewhere and its slope would change.
  graphics_.LineTo(368, -30000);
  EXPECT_EQ(graphics_.current_point(), (Point{368, -30000}));
  graphics_.LineTo(369, 100);
  EXPECT_EQ(graphics_.current_point(), (Point{369, 100}));

  // The same two segments drawn directly.
  auto want = std::make_unique<Screen>();
  want->DrawLine({367, 200}, {368, -30000}, kLightGrey);
  want->DrawLine({368, -30000}, {369, 100}, kLightGrey);
  EXPECT_EQ(screen_->pixels(), want->pixels());
  EXPECT_EQ(screen_->At(369, 100), kLightGrey);

  // After a MoveTo, LineTo to the same point sets that single pixel.
  graphics_.MoveTo(400, 300);
  graphics_.LineTo(400, 300);
  EXPECT_EQ(screen_->At(400, 300), kLightGrey);
  EXPECT_EQ(screen_->At(401, 300), kBlack);
}

TEST_F(GraphicsTest, BarFillsInclusiveCornersInEitherOrder) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
  };
  // The corners come in order, then with both axes swapped, then with x alone swapped. InitGraph
  // clears the screen each time, so one case cannot pass on the pixels of the one before.
  for (const Case& c : std::vector<Case>{{10, 20, 30, 25}, {30, 25, 10, 20}, {30, 20, 10, 25}}) {
    graphics_.InitGraph();
    graphics_.SetFillStyle(1, kBlue);
    graphics_.Bar(c.x1, c.y1, c.x2, c.y2);
    // The checked window reaches two pixels beyond the bar on each side, so a bar one pixel too
    // large fails as surely as one too small.
    for (std::int32_t y = 18; y <= 27; ++y) {
      for (std::int32_t x = 8; x <= 32; ++x) {
        const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 25;
        ASSERT_EQ(screen_->At(x, y), inside ? kBlue : kBlack) << x << ", " << y;
      }
    }
  }
}

TEST_F(GraphicsTest, UserPatternDrawsSetBitsInItsColourAndClearBitsBlack) {
  const FillPattern pattern = {0xAA, 0x55, 0xFF, 0x00, 0x81, 0x42, 0x24, 0x18};
  graphics_.SetFillStyle(1, kDarkGrey);
  // A grey background tells a clear pattern bit painted black from a pixel left untouched.
  graphics_.Bar(0, 0, 639, 479);
  graphics_.SetFillPattern(pattern, kWhite);
  graphics_.Bar(75, 110, 565, 370);
  for (std::int32_t y = 105; y <= 375; ++y) {
    for (std::int32_t x = 70; x <= 570; ++x) {
      Colour want = kDarkGrey;
      if (x >= 75 && x <= 565 && y >= 110 && y <= 370) {
        // The pattern is anchored to the screen, not to the bar's corner. At (77, 110) the row is
        // 110 % 8 = 6, which is 0x24, and the mask is 0x80 >> 5 = 0x04, so the pixel is white; at
        // (75, 110) the mask is 0x10 and the pixel is black.
        want = (pattern[y % 8] & (0x80 >> (x % 8))) ? kWhite : kBlack;
      }
      ASSERT_EQ(screen_->At(x, y), want) << x << ", " << y;
    }
  }
  FillPattern got{};
  graphics_.GetFillPattern(got);
  EXPECT_EQ(got, pattern);

  // A solid style afterwards fills solid but keeps the user pattern for GetFillPattern.
  graphics_.SetFillStyle(1, kMagenta);
  graphics_.Bar(0, 0, 7, 7);
  for (std::int32_t y = 0; y < 8; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(screen_->At(x, y), kMagenta);
  }
  graphics_.GetFillPattern(got);
  EXPECT_EQ(got, pattern);
}

TEST_F(GraphicsTest, OtherFillStylesFillSolid) {
  for (int style : {0, 2, 11, 12}) {
    graphics_.SetFillStyle(style, kBlue);
    graphics_.Bar(0, 0, 15, 15);
    for (std::int32_t y = 0; y < 16; ++y) {
      for (std::int32_t x = 0; x < 16; ++x) ASSERT_EQ(screen_->At(x, y), kBlue) << style;
    }
    // Clears the blue square, so that the next style has to paint it again.
    graphics_.InitGraph();
  }
}

TEST_F(GraphicsTest, PutPixelSetsOnePixelAndClips) {
  graphics_.PutPixel(214, 245, kWhite);
  graphics_.PutPixel(-1, 10, kWhite);
  graphics_.PutPixel(640, 10, kWhite);
  graphics_.PutPixel(10, 480, kWhite);
  std::size_t lit = 0;
  // Counts over the whole screen, because an unclipped x of -1 or 640 could land in a neighbouring
  // row, where a check of single positions would miss it.
  for (Colour c : screen_->pixels()) lit += c != kBlack;
  EXPECT_EQ(lit, 1u);
  EXPECT_EQ(screen_->At(214, 245), kWhite);
}

TEST(GraphicsImageSize, IsTheHeaderPlusFourPlanesPerRow) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
    std::size_t bytes;
  };
  // A row takes one bit per pixel in each of four planes, rounded up to whole bytes. Columns 75 to
  // 565 are 491 pixels, so 62 bytes per plane, and rows 110 to 370 are 261. Nine pixels already
  // need a second byte, and swapped or negative corners count the same way.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 6 + 4 * 1 * 1},
      {0, 0, 7, 0, 6 + 4 * 1 * 1},
      {0, 0, 8, 0, 6 + 4 * 2 * 1},
      {75, 110, 565, 370, 6 + 4 * 62 * 261},  // the window rectangle: 64734 bytes
      {565, 370, 75, 110, 6 + 4 * 62 * 261},
      {0, 0, 639, 479, 6 + 4 * 80 * 480},
      {-10, -10, 50, 50, 6 + 4 * 8 * 61},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Graphics::ImageSize(c.x1, c.y1, c.x2, c.y2), c.bytes)
        << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2;
  }
  EXPECT_EQ(Graphics::ImageSize(75, 110, 565, 370), 64734u);
}

TEST_F(GraphicsTest, GetImageWritesTheHeaderAndPlanarRows) {
  // Colour 10 (planes 1 and 3) at the tenth pixel of the first row, colour 5 (planes 0 and 2)
  // at the first pixel of the second row.
  screen_->Plot(109, 50, 10);
  screen_->Plot(100, 51, 5);
  const std::size_t size = Graphics::ImageSize(100, 50, 119, 52);  // 20 x 3
  HeapBlock image = heap_.Allocate(size);
  graphics_.GetImage(100, 50, 119, 52, image);
  const std::uint8_t* b = image.data();
  // The header stores width - 1 and height - 1, low byte first: 19 for 20 columns and 2 for 3
  // rows.
  EXPECT_EQ(b[0] | b[1] << 8, 19);
  EXPECT_EQ(b[2] | b[3] << 8, 2);
  // Twenty pixels need 3 bytes per plane. A row holds its four planes one after another, 12 bytes
  // in all.
  const std::size_t plane = 3, row = 4 * plane;
  std::vector<std::uint8_t> want(size - 6, 0);
  // Column 109 is pixel 9 of the row: byte 1, second bit from the left, hence 0x40. Pixel 0 of the
  // next row is the top bit of byte 0, 0x80.
  want[0 * row + 1 * plane + 1] = 0x40;
  want[0 * row + 3 * plane + 1] = 0x40;
  want[1 * row + 0 * plane + 0] = 0x80;
  want[1 * row + 2 * plane + 0] = 0x80;
  EXPECT_EQ(std::vector<std::uint8_t>(b + 6, b + size), want);
}

TEST_F(GraphicsTest, GetImageAndPutImageGiveTheRectangleBackExactly) {
  struct Case {
    std::int32_t x1, y1, x2, y2;
  };
  // Besides the large rectangles there is a single pixel, a 9-pixel width that starts in mid-byte
  // and spills into a second byte, and the bottom right corner of the screen.
  const std::vector<Case> cases = {
      {75, 110, 565, 370}, {0, 0, 639, 479}, {3, 4, 3, 4}, {13, 7, 21, 9}, {630, 470, 639, 479},
  };
  for (const Case& c : cases) {
    Scribble(static_cast<std::uint32_t>(c.x1 * 1000 + c.y1));
    const auto before = std::make_unique<Screen>(*screen_);
    HeapBlock image = heap_.Allocate(Graphics::ImageSize(c.x1, c.y1, c.x2, c.y2));
    graphics_.GetImage(c.x1, c.y1, c.x2, c.y2, image);
    graphics_.SetFillStyle(1, kBlack);
    // Wipes the rectangle and a margin of five pixels, so the restored pixels can come from
    // nowhere but the image, and a stray write shows in the margin.
    graphics_.Bar(c.x1 - 5, c.y1 - 5, c.x2 + 5, c.y2 + 5);
    graphics_.PutImage(c.x1, c.y1, image);
    const Rect r = Rect::FromCorners(c.x1, c.y1, c.x2, c.y2);
    for (std::int32_t y = r.top - 5; y <= r.bottom + 5; ++y) {
      // For rectangles at an edge these loops run off the screen, where At is expected to give
      // black.
      for (std::int32_t x = r.left - 5; x <= r.right + 5; ++x) {
        const Colour want = r.Contains({x, y}) ? before->At(x, y) : kBlack;
        ASSERT_EQ(screen_->At(x, y), want) << x << ", " << y;
      }
    }
  }
}

TEST_F(GraphicsTest, ImagesPartlyOffTheScreenAreClippedBothWays) {
  Scribble(42);
  const auto before = std::make_unique<Screen>(*screen_);
  HeapBlock image = heap_.Allocate(Graphics::ImageSize(-10, -6, 20, 12));
  graphics_.GetImage(-10, -6, 20, 12, image);

  // Back at its place: the part on the screen is as it was.
  graphics_.Bar(0, 0, 639, 479);  // solid white
  graphics_.PutImage(-10, -6, image);
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) {
      // The image spans 31 by 19 pixels, of which columns 0 to 20 and rows 0 to 12 lay on the
      // screen; the rest must stay white.
      const Colour want = (x <= 20 && y <= 12) ? before->At(x, y) : kWhite;
      ASSERT_EQ(screen_->At(x, y), want) << x << ", " << y;
    }
  }

  // Moved fully onto the screen, the part that lay off it shows black.
  graphics_.Bar(0, 0, 639, 479);
  graphics_.PutImage(100, 100, image);
  for (std::int32_t dy = 0; dy <= 18; ++dy) {
    for (std::int32_t dx = 0; dx <= 30; ++dx) {
      // Maps an image pixel back to where it was taken: (10, 6) came from (0, 0), while (9, 6)
      // came from column -1 and so must be black.
      const std::int32_t sx = dx - 10, sy = dy - 6;
      const Colour want = (sx >= 0 && sy >= 0) ? before->At(sx, sy) : kBlack;
      ASSERT_EQ(screen_->At(100 + dx, 100 + dy), want) << dx << ", " << dy;
    }
  }

  // Put far off the screen, nothing changes.
  const std::uint64_t generation = screen_->generation();
  // The image is 31 pixels wide, so its right edge would be 25 beyond the largest 32-bit value;
  // clipping must not wrap round to a visible column.
  graphics_.PutImage(std::numeric_limits<std::int32_t>::max() - 5, 700, image);
  graphics_.PutImage(-1000, -1000, image);
  EXPECT_EQ(screen_->generation(), generation);
}

TEST_F(GraphicsTest, BlocksTooSmallForTheImageAreNeitherOverrunNorTrusted) {
  Scribble(3);
  // GetImage into a block one byte short leaves it untouched.
  const std::size_t size = Graphics::ImageSize(0, 0, 15, 15);
  HeapBlock short_block = heap_.Allocate(size - 1);
  // A known filler makes even a partial write visible.
  std::memset(short_block.data(), 0xA5, short_block.size());
  graphics_.GetImage(0, 0, 15, 15, short_block);
  for (std::size_t i = 0; i < short_block.size(); ++i) ASSERT_EQ(short_block.data()[i], 0xA5);

  // A header that claims more rows than the block holds draws nothing.
  HeapBlock image = heap_.Allocate(size);
  graphics_.GetImage(0, 0, 15, 15, image);
  // The header now claims 201 rows of 8 bytes, while the block has room for 16.
  image.data()[2] = 200;  // height - 1
  const std::uint64_t generation = screen_->generation();
  graphics_.Bar(0, 0, 639, 479);
  const std::uint64_t after_bar = screen_->generation();
  // Shows that drawing does advance the counter, without which the equal counts below would prove
  // nothing.
  EXPECT_GT(after_bar, generation);
  graphics_.PutImage(0, 0, image);
  EXPECT_EQ(screen_->generation(), after_bar);

  // An empty block does nothing either way.
  HeapBlock none;
  graphics_.GetImage(0, 0, 15, 15, none);
  graphics_.PutImage(0, 0, none);
  EXPECT_EQ(screen_->generation(), after_bar);
}

TEST_F(GraphicsTest, OutTextXYPlacesGlyphsEightPixelsApartInTheCurrentColour) {
  graphics_.SetFillStyle(1, kBlue);
  graphics_.Bar(0, 0, 639, 479);
  graphics_.SetColor(kWhite);
  const std::string text = "-9\x86";  // a minus, a digit and a Cyrillic letter
  graphics_.OutTextXY(22, 230, text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: 0x86 would otherwise be a negative index instead of
    // 134.
    const auto& glyph = kBuiltinFont8x8[static_cast<unsigned char>(text[i])];
    bool any_ink = false;
    for (std::int32_t r = 0; r < 8; ++r) {
      for (std::int32_t k = 0; k < 8; ++k) {
        const bool ink = (glyph[r] >> (7 - k)) & 1;
        any_ink |= ink;
        const std::int32_t x = 22 + 8 * static_cast<std::int32_t>(i) + k;
        // Clear bits of a glyph leave the blue background alone, unlike the clear bits of a fill
        // pattern.
        ASSERT_EQ(screen_->At(x, 230 + r), ink ? kWhite : kBlue) << i << ": " << k << ", " << r;
      }
    }
    // A blank glyph would match a cell where nothing was drawn, so each must have some ink.
    EXPECT_TRUE(any_ink) << i;
  }
  // Nothing outside the three cells.
  for (std::int32_t x = 0; x < kScreenWidth; ++x) {
    EXPECT_EQ(screen_->At(x, 229), kBlue);
    EXPECT_EQ(screen_->At(x, 238), kBlue);
  }
  // The cells cover columns 22 to 45, so 21 and 46 are the nearest columns outside.
  for (std::int32_t y = 230; y < 238; ++y) {
    EXPECT_EQ(screen_->At(21, y), kBlue);
    EXPECT_EQ(screen_->At(46, y), kBlue);
  }
}

TEST_F(GraphicsTest, OutTextXYClipsAtTheEdgesAndDrawsNothingForAnEmptyText) {
  graphics_.SetColor(kWhite);
  const std::uint64_t generation = screen_->generation();
  graphics_.OutTextXY(10, 10, "");
  // Here the first glyph's right edge and the second glyph's start both exceed the 32-bit range.
  graphics_.OutTextXY(std::numeric_limits<std::int32_t>::max() - 3, 10, "AB");
  graphics_.OutTextXY(10, std::numeric_limits<std::int32_t>::max() - 3, "AB");
  graphics_.OutTextXY(-1000, -1000, "AB");
  EXPECT_EQ(screen_->generation(), generation);

  // 'A' at (636, 476): only its top-left 4x4 corner is on the screen.
  graphics_.OutTextXY(636, 476, "A");
  const auto& a = kBuiltinFont8x8['A'];
  for (std::int32_t r = 0; r < 4; ++r) {
    for (std::int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(screen_->At(636 + k, 476 + r), ((a[r] >> (7 - k)) & 1) ? kWhite : kBlack);
    }
  }
  // And at (-4, -4) its bottom-right corner.
  graphics_.OutTextXY(-4, -4, "A");
  // Glyph rows and columns 4 to 7 land on pixels 0 to 3.
  for (std::int32_t r = 4; r < 8; ++r) {
    for (std::int32_t k = 4; k < 8; ++k) {
      EXPECT_EQ(screen_->At(k - 4, r - 4), ((a[r] >> (7 - k)) & 1) ? kWhite : kBlack);
    }
  }
}

}  // namespace
}  // namespace vellumar
