// The screen's bulk operations (fills, captures, restores, glyph rows) against a per-pixel model
// written out here: same pixels, same image bytes, a change counted exactly when one happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "support/fake_host.h"

namespace vellumar {
namespace {

using test_support::FakeHost;

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

// The screen as a plain array, one pixel at a time, every coordinate in 64 bits.
struct Model {
  std::vector<Colour> pixels = std::vector<Colour>(kScreenWidth * kScreenHeight, kBlack);

  static bool OnScreen(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
  }
  [[nodiscard]] Colour At(std::int64_t x, std::int64_t y) const {
    return OnScreen(x, y) ? pixels[static_cast<std::size_t>(y * kScreenWidth + x)] : kBlack;
  }
  void Set(std::int64_t x, std::int64_t y, Colour c) {
    if (OnScreen(x, y)) pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = c & 0x0F;
  }

  // Only the on-screen part of the rectangle is walked, so 32-bit extremes cost nothing.
  void Fill(Rect area, const FillPattern& pattern, Colour ink, Colour paper) {
    for (std::int64_t y = std::max<std::int64_t>(area.top, 0);
         y <= std::min<std::int64_t>(area.bottom, kScreenHeight - 1); ++y) {
      for (std::int64_t x = std::max<std::int64_t>(area.left, 0);
           x <= std::min<std::int64_t>(area.right, kScreenWidth - 1); ++x) {
        const bool set = (pattern[static_cast<std::size_t>(y % 8)] >> (7 - x % 8)) & 1;
        Set(x, y, set ? ink : paper);
      }
    }
  }

  // The image layout: width - 1, height - 1 and a zero word, little-endian; then each row as
  // planes 0 to 3 of (width + 7) / 8 bytes, bit 7 the leftmost pixel, unused bits 0.
  [[nodiscard]] std::vector<std::uint8_t> Image(Rect r) const {
    const std::int64_t width = std::int64_t{r.right} - r.left + 1;
    const std::int64_t height = std::int64_t{r.bottom} - r.top + 1;
    const auto plane = static_cast<std::size_t>((width + 7) / 8);
    std::vector<std::uint8_t> bytes(6 + 4 * plane * static_cast<std::size_t>(height), 0);
    bytes[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
    bytes[1] = static_cast<std::uint8_t>((width - 1) >> 8);
    bytes[2] = static_cast<std::uint8_t>((height - 1) & 0xFF);
    bytes[3] = static_cast<std::uint8_t>((height - 1) >> 8);
    for (std::int64_t row = 0; row < height; ++row) {
      for (std::int64_t col = 0; col < width; ++col) {
        const Colour c = At(r.left + col, r.top + row);
        for (std::size_t p = 0; p < 4; ++p) {
          if (c & (1u << p)) {
            bytes[6 + (static_cast<std::size_t>(row) * 4 + p) * plane +
                  static_cast<std::size_t>(col / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (col % 8));
          }
        }
      }
    }
    return bytes;
  }

  void Put(std::int64_t x, std::int64_t y, const std::vector<std::uint8_t>& bytes) {
    const std::int64_t width = (bytes[0] | bytes[1] << 8) + 1;
    const std::int64_t height = (bytes[2] | bytes[3] << 8) + 1;
    const auto plane = static_cast<std::size_t>((width + 7) / 8);
    // Only the rows and columns that land on the screen are walked.
    for (std::int64_t row = std::max<std::int64_t>(0, -y);
         row < std::min<std::int64_t>(height, kScreenHeight - y); ++row) {
      for (std::int64_t col = std::max<std::int64_t>(0, -x);
           col < std::min<std::int64_t>(width, kScreenWidth - x); ++col) {
        Colour c = 0;
        for (std::size_t p = 0; p < 4; ++p) {
          const std::uint8_t byte = bytes[6 + (static_cast<std::size_t>(row) * 4 + p) * plane +
                                          static_cast<std::size_t>(col / 8)];
          if (byte & (0x80 >> (col % 8))) c |= static_cast<Colour>(1u << p);
        }
        Set(x + col, y + row, c);
      }
    }
  }

  // True when a pixel took a new colour.
  bool Ink(std::int64_t x, std::int64_t y, std::uint8_t bits, Colour c) {
    bool changed = false;
    for (int k = 0; k < 8; ++k) {
      if ((bits & (0x80 >> k)) && OnScreen(x + k, y)) {
        changed |= At(x + k, y) != (c & 0x0F);
        Set(x + k, y, c);
      }
    }
    return changed;
  }
};

// Every pixel differs from its neighbours, so a pixel written wrongly or not at all shows.
void Scatter(Screen& screen, Model& model, std::uint32_t seed) {
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      const auto c = static_cast<Colour>(random() & 0x0F);
      screen.Plot(x, y, c);
      model.Set(x, y, c);
    }
  }
}

std::string FirstDifference(const Screen& screen, const Model& model) {
  if (std::equal(model.pixels.begin(), model.pixels.end(), screen.pixels().begin())) {
    return "same";
  }
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      if (screen.At(x, y) != model.At(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(screen.At(x, y)) + ", want " + std::to_string(model.At(x, y));
      }
    }
  }
  return "same";
}

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Rectangles on, across and far off every edge and corner, small and unaligned ones inside,
// and the 32-bit extremes. Each axis takes one of these spans.
struct Span {
  std::int32_t low, high;
};
const std::vector<Span> kXSpans = {
    {0, 639},          // the whole width
    {13, 21},          // inside, unaligned at both ends
    {8, 15},           // one aligned group
    {3, 4},            // two pixels inside one group
    {0, 7},            // on the left edge
    {632, 639},        // on the right edge
    {-5, 3},           // across the left edge
    {630, 700},        // across the right edge
    {-9, -1},          // just off the left
    {640, 650},        // just off the right
    {-100, 1000},      // across both edges
    {-1000, -900},     // far off the left
    {100000, 100020},  // far off the right
    {static_cast<std::int32_t>(kMin32), static_cast<std::int32_t>(kMin32) + 20},
    {static_cast<std::int32_t>(kMax32) - 20, static_cast<std::int32_t>(kMax32)},
};
const std::vector<Span> kYSpans = {
    {0, 479},
    {7, 9},
    {0, 2},
    {477, 479},
    {-4, 2},
    {475, 490},
    {-3, -1},
    {480, 483},
    {-50, 600},
    {static_cast<std::int32_t>(kMin32), static_cast<std::int32_t>(kMin32) + 3},
    {static_cast<std::int32_t>(kMax32) - 3, static_cast<std::int32_t>(kMax32)},
};

std::vector<Rect> EdgeRectangles() {
  std::vector<Rect> rects;
  for (const Span& x : kXSpans) {
    for (const Span& y : kYSpans) rects.push_back(Rect{x.low, y.low, x.high, y.high});
  }
  return rects;
}

const std::vector<FillPattern> kPatterns = {
    kSolidPattern,
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xFF, 0x00, 0xFF, 0x00, 0x01, 0x80, 0x7E, 0x81},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
};

TEST(PixelModel, FillRectMatchesTheModelForEveryPatternAndEdge) {
  auto screen = std::make_unique<Screen>();
  Model model;
  Scatter(*screen, model, 1);
  const auto start = std::make_unique<Screen>(*screen);
  const Model before = model;
  for (const FillPattern& pattern : kPatterns) {
    for (const Rect& area : EdgeRectangles()) {
      *screen = *start;
      model = before;
      const std::uint64_t generation = screen->generation();
      screen->FillRect(area, pattern, 0x1C, kBlue);  // only the low four bits of a colour count
      model.Fill(area, pattern, 0x0C, kBlue);
      ASSERT_EQ(FirstDifference(*screen, model), "same") << Describe(area);
      EXPECT_EQ(screen->generation() != generation, model.pixels != before.pixels)
          << Describe(area);
    }
  }
}

TEST(PixelModel, FillRectDrawsEveryPatternRowAtEveryPhase) {
  // All 256 row bytes, eight to a pattern, each filled from every column offset within a group.
  auto screen = std::make_unique<Screen>();
  Model model;
  for (unsigned first = 0; first < 256; first += 8) {
    FillPattern pattern{};
    for (unsigned r = 0; r < 8; ++r) pattern[r] = static_cast<std::uint8_t>(first + r);
    for (std::int32_t phase = 0; phase < 8; ++phase) {
      const Rect area{100 + phase, 40, 100 + phase + 8 * (1 + phase) + 3, 55};
      screen->FillRect(area, pattern, kWhite, kDarkGrey);
      model.Fill(area, pattern, kWhite, kDarkGrey);
      ASSERT_EQ(FirstDifference(*screen, model), "same") << first << " phase " << phase;
    }
  }
}

TEST(PixelModel, FillingWhatIsAlreadyThereCountsNoChange) {
  auto screen = std::make_unique<Screen>();
  const FillPattern pattern = {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
  screen->FillRect(kScreenRect, pattern, kWhite, kBlue);
  const std::uint64_t generation = screen->generation();
  screen->FillRect({13, 5, 300, 200}, pattern, kWhite, kBlue);
  screen->FillRect({0, 0, 639, 479}, pattern, 0x1F, 0x11);  // the same colours, high bits set
  EXPECT_EQ(screen->generation(), generation);
  // One pixel different at the far end of the last row still counts.
  screen->Plot(639, 479, kBlack);
  const std::uint64_t after_plot = screen->generation();
  screen->FillRect(kScreenRect, pattern, kWhite, kBlue);
  EXPECT_GT(screen->generation(), after_plot);
}

class ImageModel : public ::testing::Test {
 protected:
  // Sizes of a capture that the 16-bit header can hold and a test can allocate.
  static bool Capturable(const Rect& r) {
    const std::int64_t w = std::int64_t{r.right} - r.left + 1;
    const std::int64_t h = std::int64_t{r.bottom} - r.top + 1;
    return w <= 0x10000 && h <= 0x10000 && w * h <= 2'000'000;
  }
  std::vector<std::uint8_t> Capture(const Rect& r) {
    HeapBlock block = heap_.Allocate(Graphics::ImageSize(r.left, r.top, r.right, r.bottom));
    graphics_.GetImage(r.left, r.top, r.right, r.bottom, block);
    return std::vector<std::uint8_t>(block.data(), block.data() + block.size());
  }
  HeapBlock Block(const std::vector<std::uint8_t>& bytes) {
    HeapBlock block = heap_.Allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.data());
    return block;
  }

  FakeHost host_;
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
  Graphics graphics_{*screen_, host_};
  Heap heap_;
  Model model_;
};

TEST_F(ImageModel, GetImageGivesTheModelsBytesOnAndOffEveryEdge) {
  Scatter(*screen_, model_, 7);
  for (const Rect& r : EdgeRectangles()) {
    if (!Capturable(r)) continue;
    ASSERT_EQ(Capture(r), model_.Image(r)) << Describe(r);
  }
  // Corners given in either order make the same capture.
  const Rect r{630, 470, 645, 485};
  HeapBlock block = heap_.Allocate(Graphics::ImageSize(645, 485, 630, 470));
  graphics_.GetImage(645, 485, 630, 470, block);
  EXPECT_EQ(std::vector<std::uint8_t>(block.data(), block.data() + block.size()), model_.Image(r));
}

TEST_F(ImageModel, PutImageSetsTheModelsPixelsWhereverTheImageLands) {
  // Images of several widths (whole groups, a last partial group, one pixel, the widest the
  // header allows) put down on, across and far off every edge.
  Model source;
  std::mt19937 random(11);
  for (auto& p : source.pixels) p = static_cast<Colour>(random() & 0x0F);
  const std::vector<Rect> shapes = {{0, 0, 639, 479}, {5, 7, 495, 267}, {3, 3, 3, 3},
                                    {0, 0, 15, 9},    {1, 2, 22, 5},    {0, 0, 0, 20}};
  std::vector<std::vector<std::uint8_t>> images;
  for (const Rect& shape : shapes) images.push_back(source.Image(shape));
  // 65536 pixels wide: black beyond the source's edges, its own rows in the middle.
  images.push_back(source.Image({-30000, 100, 35535, 101}));

  std::vector<std::pair<std::int64_t, std::int64_t>> places;
  for (const Span& x : kXSpans) {
    for (const Span& y : kYSpans) places.emplace_back(x.low, y.low);
  }
  places.emplace_back(-30000, 10);
  places.emplace_back(-65535 + 5, 470);
  places.emplace_back(kMax32, kMax32);
  places.emplace_back(kMin32, kMin32);

  Scatter(*screen_, model_, 100);
  const auto start = std::make_unique<Screen>(*screen_);
  const Model before = model_;
  for (const auto& bytes : images) {
    const HeapBlock block = Block(bytes);
    for (const auto& [x, y] : places) {
      *screen_ = *start;
      model_ = before;
      const std::uint64_t generation = screen_->generation();
      graphics_.PutImage(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), block);
      model_.Put(x, y, bytes);
      ASSERT_EQ(FirstDifference(*screen_, model_), "same")
          << "image " << (bytes[0] | bytes[1] << 8) + 1 << " wide at " << x << ", " << y;
      EXPECT_EQ(screen_->generation() != generation, model_.pixels != before.pixels);
    }
  }
}

TEST_F(ImageModel, RestoringACaptureOverItselfCountsNoChange) {
  Scatter(*screen_, model_, 5);
  const HeapBlock block = Block(Capture({75, 110, 565, 370}));
  const std::uint64_t generation = screen_->generation();
  graphics_.PutImage(75, 110, block);
  EXPECT_EQ(screen_->generation(), generation);
  screen_->Plot(565, 370, static_cast<Colour>(screen_->At(565, 370) ^ 1));
  const std::uint64_t changed = screen_->generation();
  graphics_.PutImage(75, 110, block);
  EXPECT_GT(screen_->generation(), changed);
  EXPECT_EQ(FirstDifference(*screen_, model_), "same");
}

TEST(PixelModel, OneInkedRowMatchesTheModelForEveryByteOnAndOffTheEdges) {
  const std::vector<std::int64_t> xs = {kMin32, -1000, -8,  -7,   -3,         -1,    0,
                                        1,      5,     8,   13,   631,        632,   633,
                                        637,    639,   640, 1000, kMax32 - 7, kMax32};
  const std::vector<std::int64_t> ys = {kMin32, -1, 0, 1, 240, 478, 479, 480, kMax32};
  auto screen = std::make_unique<Screen>();
  Model model;
  Scatter(*screen, model, 9);
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (const std::int64_t x : xs) {
      for (const std::int64_t y : ys) {
        const auto colour = static_cast<Colour>(bits * 7 + 16);  // high bits set: ignored
        const std::uint64_t generation = screen->generation();
        const auto row = static_cast<std::uint8_t>(bits);
        screen->InkRows8(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), &row, 1,
                         colour);
        const bool changed = model.Ink(x, y, static_cast<std::uint8_t>(bits), colour);
        EXPECT_EQ(screen->generation() != generation, changed) << bits << " at " << x << ", " << y;
      }
    }
    ASSERT_EQ(FirstDifference(*screen, model), "same") << "after row byte " << bits;
  }
}

// A glyph's rows at once: rows above, below and across the top and bottom edges (also where
// y plus the row would leave 32 bits) are clipped one by one, and a change is counted exactly
// when one of the rows changed a pixel.
TEST(PixelModel, InkRows8MatchesTheModelRowByRowOnAndOffEveryEdge) {
  const std::vector<std::int64_t> xs = {kMin32, -8, -5, 0, 3, 632, 636, 640, kMax32};
  const std::vector<std::int64_t> ys = {kMin32, -20, -16, -15, -1,  0,          1,     200,
                                        464,    465, 470, 479, 480, kMax32 - 5, kMax32};
  // Rows with a blank one among them: a blank row changes nothing wherever it lands.
  const std::vector<std::uint8_t> glyph = {0x18, 0x3C, 0x66, 0x00, 0xC3, 0xFF, 0x81, 0x7E,
                                           0x01, 0x80, 0x55, 0xAA, 0x0F, 0xF0, 0x3C, 0x18};
  auto screen = std::make_unique<Screen>();
  Model model;
  Scatter(*screen, model, 11);
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{8}, glyph.size()}) {
    for (const std::int64_t x : xs) {
      for (const std::int64_t y : ys) {
        const auto colour = static_cast<Colour>(x + y + count);
        const std::uint64_t generation = screen->generation();
        screen->InkRows8(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), glyph.data(),
                         count, colour);
        bool changed = false;
        for (std::size_t r = 0; r < count; ++r) {
          changed |= model.Ink(x, y + static_cast<std::int64_t>(r), glyph[r], colour);
        }
        EXPECT_EQ(screen->generation() != generation, changed)
            << count << " rows at " << x << ", " << y;
        ASSERT_EQ(FirstDifference(*screen, model), "same")
            << count << " rows at " << x << ", " << y;
      }
    }
  }
}

TEST(PixelModel, SpansReadBlackOffTheScreenAndWriteOnlyOnIt) {
  auto screen = std::make_unique<Screen>();
  Model model;
  Scatter(*screen, model, 21);
  struct Case {
    std::int64_t x, y;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {0, 0, 640},   {-5, 3, 20},      {630, 479, 30},   {-100, 240, 900},
      {639, 1, 1},   {640, 1, 5},      {-7, 2, 7},       {3, 480, 10},
      {3, -1, 10},   {kMin32, 5, 100}, {kMax32, 5, 100}, {-65535, 7, 65536 + 700},
      {100, 100, 0},
  };
  for (const Case& c : cases) {
    std::vector<Colour> got(c.count, 0xEE);
    screen->ReadSpan(c.x, c.y, got.data(), c.count);
    std::vector<Colour> want(c.count);
    for (std::size_t i = 0; i < c.count; ++i) want[i] = model.At(c.x + std::int64_t(i), c.y);
    ASSERT_EQ(got, want) << c.x << ", " << c.y;

    std::vector<Colour> in(c.count);
    for (std::size_t i = 0; i < c.count; ++i) in[i] = static_cast<Colour>(0x30 | ((i * 5) & 0x0F));
    screen->WriteSpan(c.x, c.y, in.data(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) model.Set(c.x + std::int64_t(i), c.y, in[i]);
    ASSERT_EQ(FirstDifference(*screen, model), "same") << c.x << ", " << c.y;
  }
}

TEST(PixelModel, AssignedScreensAreEqualWhateverRowsDiffered) {
  auto a = std::make_unique<Screen>();
  auto b = std::make_unique<Screen>();
  Model model;
  Scatter(*a, model, 31);
  *b = *a;
  EXPECT_EQ(FirstDifference(*b, model), "same");
  EXPECT_EQ(b->generation(), a->generation());
  a->Plot(639, 479, static_cast<Colour>(a->At(639, 479) ^ 3));  // last pixel of the last row
  a->Plot(0, 0, static_cast<Colour>(a->At(0, 0) ^ 3));          // first of the first
  model.Set(639, 479, a->At(639, 479));
  model.Set(0, 0, a->At(0, 0));
  *b = *a;
  EXPECT_EQ(FirstDifference(*b, model), "same");
  const Screen copy(*a);
  EXPECT_EQ(FirstDifference(copy, model), "same");
  EXPECT_EQ(copy.generation(), a->generation());
}

// A host keeps its copy of the screen by assignment, which writes only the rows that differ:
// whatever happened to either screen in between, the copy comes out equal, with the same count.
TEST(PixelModel, AssignmentKeepsACopyEqualThroughEveryKindOfChange) {
  std::mt19937 random(77);
  auto source = std::make_unique<Screen>();
  auto other = std::make_unique<Screen>();
  Screen copy;
  const auto coordinate = [&](std::int32_t size) {
    return static_cast<std::int32_t>(random() % (size + 40)) - 20;
  };
  for (int step = 0; step < 400; ++step) {
    const Screen before = *source;
    const auto colour = static_cast<Colour>(random() & 0x0F);
    const auto kind = random() % 10;
    switch (kind) {
      case 0:
        source->Plot(coordinate(kScreenWidth), coordinate(kScreenHeight), colour);
        break;
      case 1:
        source->FillRect(Rect::FromCorners(coordinate(kScreenWidth), coordinate(kScreenHeight),
                                           coordinate(kScreenWidth), coordinate(kScreenHeight)),
                         kPatterns[random() % kPatterns.size()], colour, kBlue);
        break;
      case 2: {
        const auto row = static_cast<std::uint8_t>(random());
        source->InkRows8(coordinate(kScreenWidth), coordinate(kScreenHeight), &row, 1, colour);
        break;
      }
      case 3: {
        std::vector<Colour> span(static_cast<std::size_t>(random() % 700), colour);
        source->WriteSpan(coordinate(kScreenWidth), coordinate(kScreenHeight), span.data(),
                          span.size());
        break;
      }
      case 4:
        source->DrawLine({coordinate(kScreenWidth), coordinate(kScreenHeight)},
                         {coordinate(kScreenWidth), coordinate(kScreenHeight)}, colour);
        break;
      case 5:  // the whole screen replaced by another one's
        other->FillRect({0, static_cast<std::int32_t>(random() % 480), 639, 479}, kSolidPattern,
                        colour, kBlack);
        *source = *other;
        break;
      case 6: {  // moved away: black again
        Screen taken = std::move(*source);
        (void)taken;
        break;
      }
      case 7:  // the copy drawn on behind the source's back
        copy.Plot(coordinate(kScreenWidth), coordinate(kScreenHeight), colour);
        break;
      case 8:  // a new source, perhaps where the old one lay
        source.reset();
        source = std::make_unique<Screen>();
        source->Plot(5, static_cast<std::int32_t>(random() % 480), colour);
        break;
      default:  // the copy assigned from elsewhere
        copy = *other;
        break;
    }
    // Drawing counts a change exactly when a pixel changed; a move leaves black and says so.
    if (kind <= 4) {
      ASSERT_EQ(source->generation() != before.generation(), source->pixels() != before.pixels())
          << "step " << step;
    }
    if (kind == 6) {
      ASSERT_NE(source->generation(), before.generation()) << "step " << step;
      ASSERT_TRUE(source->pixels() == Screen{}.pixels()) << "step " << step;
    }
    copy = *source;
    ASSERT_TRUE(copy.pixels() == source->pixels()) << "step " << step;
    ASSERT_EQ(copy.generation(), source->generation()) << "step " << step;
  }
}

}  // namespace
}  // namespace vellumar
