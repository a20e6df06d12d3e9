// The browser host's pure parts: the pacing of pauses on late timers and where the page shows the
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "hosts/web/delay_pacer.h"
#include "hosts/web/page_picture.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "shell/scale.h"

namespace vellumar {
namespace {

// Drives the pacer as the host does: each pause asks for `pause_ms` after the program's current
// time, the host sleeps until the real clock reaches the deadline, and the timer wakes `late_ms`
// after it asked (at least `granularity_ms` when it sleeps at all). Returns the real time used.
struct PacedRun {
  double real_ms = 0;
  double program_ms = 0;
  bool clock_went_back = false;
};

PacedRun RunPauses(int count, double pause_ms, double compute_ms, double granularity_ms,
                   double late_ms) {
  DelayPacer pacer;
  PacedRun run;
  double last_program = 0;
  for (int i = 0; i < count; ++i) {
    run.real_ms += compute_ms;
    const double deadline = pacer.ProgramMs(run.real_ms) + pause_ms;
    const double remaining = pacer.RemainingMs(deadline, run.real_ms);
    if (remaining > 0) run.real_ms += std::max(remaining, granularity_ms) + late_ms;
    pacer.Reached(deadline, run.real_ms);
    const double program = pacer.ProgramMs(run.real_ms);
    if (program < last_program) run.clock_went_back = true;
    last_program = program;
  }
  run.program_ms = last_program;
  return run;
}

TEST(DelayPacer, PausesKeepTheirLengthOnAverageOnLateTimers) {
  struct Case {
    const char* what;
    double pause_ms, compute_ms, granularity_ms, late_ms;
  };
  const Case cases[] = {
      {"2 ms pauses on 4 ms timers", 2, 0, 4, 0},
      {"2 ms pauses on timers a millisecond late", 2, 0.1, 4, 1},
      {"10 ms pauses, 3 ms of drawing between", 10, 3, 4, 1.5},
      {"exact timers", 5, 0.5, 0, 0},
  };
  for (const Case& c : cases) {
    constexpr int kCount = 1000;
    const PacedRun run = RunPauses(kCount, c.pause_ms, c.compute_ms, c.granularity_ms, c.late_ms);
    const double wanted = kCount * (c.pause_ms + c.compute_ms);
    // The real time is the program's plus at most one timer's lateness, never twice the pauses.
    EXPECT_GE(run.real_ms, wanted - 1e-6) << c.what;
    EXPECT_LE(run.real_ms, wanted + c.granularity_ms + c.late_ms + 1e-6) << c.what;
    EXPECT_NEAR(run.program_ms, wanted, 1e-6) << c.what;
    EXPECT_FALSE(run.clock_went_back) << c.what;
  }
}

TEST(DelayPacer, DebtIsCappedAfterALongStall) {
  DelayPacer pacer;
  // A background tab: the timer of a 2 ms pause fires a second late.
  pacer.Reached(2, 1002);
  EXPECT_EQ(pacer.debt_ms(), DelayPacer::kMaxDebtMs);
  // The program's clock jumps ahead rather than rushing through a second of later pauses.
  EXPECT_EQ(pacer.ProgramMs(1002), 1002 - DelayPacer::kMaxDebtMs);
  EXPECT_GT(pacer.RemainingMs(pacer.ProgramMs(1002) + 2 * DelayPacer::kMaxDebtMs, 1002), 0);
}

TEST(DelayPacer, WaitingForTheUserClearsTheDebt) {
  DelayPacer pacer;
  pacer.Reached(100, 140);
  EXPECT_EQ(pacer.ProgramMs(140), 100);
  pacer.Forgive();
  EXPECT_EQ(pacer.ProgramMs(150), 150);
  // A pause asked for after the wait is as long as asked.
  EXPECT_EQ(pacer.RemainingMs(150 + 300, 150), 300);
}

TEST(DelayPacer, OversleepingBeyondADueDeadlineNeverMakesDebtNegative) {
  DelayPacer pacer;
  pacer.Reached(50, 40);  // left early (cannot happen, but must not give the program extra time)
  EXPECT_EQ(pacer.debt_ms(), 0);
  EXPECT_EQ(pacer.ProgramMs(40), 40);
}

// Stages in CSS pixels at a device ratio, and where the picture goes in them.
TEST(PagePicture, PlacesThePictureAsLargeAsTheStageHolds) {
  struct Case {
    const char* what;
    PixelSize stage;
    double ratio;
    PagePicture expected;
  };
  const Case cases[] = {
      {"a laptop's page: below two whole multiples, fitted to the height",
       {1366, 657},
       1,
       {false, 2, {876, 657}, 245, 0}},
      {"room for twice the screen, which would leave most of it unused: fitted",
       {2560, 1300},
       1,
       {false, 3, {1732, 1299}, 414, 0}},
      {"a projector's page: twice the screen uses most of it",
       {1920, 1010},
       1,
       {true, 2, {1280, 960}, 320, 25}},
      {"a 1024x768 tablet at 2: fitted, not twice the screen",
       {1024, 690},
       2,
       {false, 3, {1840, 1380}, 52, 0}},
      {"three whole multiples at a device ratio of 2",
       {1000, 800},
       2,
       {true, 3, {1920, 1440}, 20, 40}},
      {"the screen's own size, one to one", {640, 480}, 1, {true, 1, {640, 480}, 0, 0}},
      {"a fitted picture just above the screen's size is the screen one to one",
       {641, 481},
       1,
       {true, 1, {640, 480}, 0, 0}},
      {"narrower than the screen: shrunk to the width",
       {500, 800},
       1,
       {false, 1, {500, 375}, 0, 212}},
      {"no room at all: the smallest picture", {0, 0}, 1, {false, 1, {4, 3}, 0, 0}},
      // At 1.5 a side lays out exactly when it is a multiple of 3 device pixels: twice the
      // screen (1280 pixels) cannot, so the picture is fitted, a few pixels short of the height.
      {"at 1.5, a whole multiple the layout cannot hold",
       {1000, 700},
       1.5,
       {false, 3, {1392, 1044}, 36, 2}},
      // At 1.25 a side lays out exactly when it is a multiple of 5 device pixels.
      {"at 1.25, fitted to a size of whole layout units",
       {1536, 730},
       1.25,
       {false, 2, {1200, 900}, 288, 5}},
      {"at 1.25, four whole multiples lay out exactly",
       {2100, 1600},
       1.25,
       {true, 4, {2560, 1920}, 26, 32}},
      // At 3 a side lays out exactly when it is a multiple of 3 device pixels.
      {"a phone at 3, fitted to the width", {390, 600}, 3, {false, 2, {1164, 873}, 1, 154}},
      // A ratio at which no size lays out exactly: the largest fitted picture all the same, drawn
      // at its size also where that is a whole multiple.
      {"no exact size anywhere near", {1400, 1000}, 1.0000001, {false, 3, {1332, 999}, 34, 0}},
      {"no exact size, twice the screen", {1280, 960}, 1.0000001, {false, 2, {1280, 960}, 0, 0}},
  };
  for (const Case& c : cases) {
    const PagePicture got = PlacePagePicture(c.stage, c.ratio);
    EXPECT_EQ(got.whole, c.expected.whole) << c.what;
    EXPECT_EQ(got.factor, c.expected.factor) << c.what;
    EXPECT_EQ(got.size, c.expected.size) << c.what << ": " << got.size.w << "x" << got.size.h;
    EXPECT_EQ(got.css_left, c.expected.css_left) << c.what;
    EXPECT_EQ(got.css_top, c.expected.css_top) << c.what;
  }
}

// Over many stages: the picture is 4:3, inside the stage, and either a whole multiple or a
// picture that the enlargement by `factor` only ever brings down; at device ratios of 1 and 2,
// where every whole multiple lays out exactly, it is the whole multiple of the filling rule
// wherever that is at least twice the screen, and it uses at least three quarters of the room.
TEST(PagePicture, KeepsTheShapeInsideTheStageAndTheWindowsWholeMultiples) {
  for (const double ratio : {1.0, 1.25, 1.5, 2.0, 2.625, 3.0}) {
    for (int w = 0; w <= 2600; w += 37) {
      for (int h = 0; h <= 1700; h += 29) {
        const PagePicture got = PlacePagePicture({w, h}, ratio);
        const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                                  std::to_string(ratio) + ": " + std::to_string(got.size.w) + "x" +
                                  std::to_string(got.size.h);
        ASSERT_EQ(got.size.w * 3, got.size.h * 4) << where;
        const PixelSize device{static_cast<int>(w * ratio), static_cast<int>(h * ratio)};
        if (device.w >= 4 && device.h >= 3) {
          ASSERT_LE(got.css_left * ratio + got.size.w, device.w + 1e-6) << where;
          ASSERT_LE(got.css_top * ratio + got.size.h, device.h + 1e-6) << where;
        }
        if (got.whole) {
          ASSERT_EQ(got.size, (PixelSize{kScreenWidth * got.factor, kScreenHeight * got.factor}))
              << where;
        } else {
          ASSERT_LE(got.size.w, kScreenWidth * got.factor) << where;
          ASSERT_GT(got.size.w, kScreenWidth * (got.factor - 1)) << where;
        }
        const Placement filling = PlaceFillingPicture(device);
        if ((ratio == 1.0 || ratio == 2.0) && filling.upscale >= 2 &&
            filling.rect.w == kScreenWidth * filling.upscale) {
          ASSERT_TRUE(got.whole) << where;
          ASSERT_EQ(got.factor, filling.upscale) << where;
        }
        // Never more than a quarter of the room unused where every size lays out exactly.
        if ((ratio == 1.0 || ratio == 2.0) && device.w >= kScreenWidth &&
            device.h >= kScreenHeight) {
          const long long room =
              std::min(static_cast<long long>(device.w) * 3, static_cast<long long>(device.h) * 4);
          const long long largest = room / 3 * (room / 4);
          ASSERT_GE(4LL * got.size.w * got.size.h, 3 * largest) << where;
        }
      }
    }
  }
}

// The canvas reads each word as four bytes: red, green, blue, alpha. Every colour number lands
// as its own colour at its own place, far corners included, and colour numbers wider than four
// bits count by their low bits as the VGA does.
TEST(ScreenToRgba, GivesEveryPixelItsPaletteColourInCanvasByteOrder) {
  Screen screen;
  for (int colour = 0; colour < 16; ++colour) screen.Plot(colour * 41, colour * 31, colour);
  screen.Plot(kScreenWidth - 1, kScreenHeight - 1, 14);
  screen.Plot(1, 0, 0x1C);
  auto rgba = std::make_unique<RgbaPixels>();
  rgba->fill(0x12345678u);
  ScreenToRgba(screen.pixels(), *rgba);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      std::array<std::uint8_t, 4> bytes{};
      std::memcpy(bytes.data(), &(*rgba)[y * kScreenWidth + x], bytes.size());
      const Rgb& want = kStandardPalette[screen.At(x, y) & 15];
      ASSERT_EQ(bytes, (std::array<std::uint8_t, 4>{want.red, want.green, want.blue, 0xFF}))
          << "at " << x << "," << y;
    }
  }
  std::array<std::uint8_t, 4> corner{};
  std::memcpy(corner.data(), &rgba->back(), corner.size());
  EXPECT_EQ(corner, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x55, 0xFF}));
  std::array<std::uint8_t, 4> wide{};
  std::memcpy(wide.data(), &(*rgba)[1], wide.size());
  EXPECT_EQ(wide, (std::array<std::uint8_t, 4>{0xFF, 0x55, 0x55, 0xFF}));
}

}  // namespace
}  // namespace vellumar
