// Frames, boxes, buttons, windows, the status bar, the main screen and the screen save.
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/run_time_failure.h"
#include "support/ui_test_support.h"
#include "ui/screen_save.h"

namespace vellumar {
namespace {

using test_support::AllPixels;
using test_support::Bench;
using test_support::DrawnGlyph;
using test_support::ReadGlyph;
using test_support::ReadGlyphs;

// Corners are inclusive, so a one-pixel line has equal left and right or equal top and bottom.
struct PixelCheck {
  const char* what;
  Rect area;
  Colour colour;
};

void ExpectPixels(const Screen& screen, const std::vector<PixelCheck>& checks) {
  for (const PixelCheck& check : checks) {
    // EXPECT and not ASSERT, so one run lists all the wrong areas of a drawing. The colour is cast
    // to int to be printed as a number.
    EXPECT_TRUE(AllPixels(screen, check.area, check.colour))
        << check.what << ": (" << check.area.left << ", " << check.area.top << ")-("
        << check.area.right << ", " << check.area.bottom << ") is not all colour "
        << int(check.colour);
  }
}

TEST(Boxes, FrameIsAOnePixelOutline) {
  Bench bench;
  Screen& screen = bench.platform.screen();
  // Both corners belong to the frame: it covers x 10 to 30 and y 20 to 25, which leaves 11 to 29
  // and 21 to 24 inside.
  DrawFrame(bench.platform.graphics(), 10, 20, 30, 25, kWhite);
  ExpectPixels(screen, {
                           {"top", Rect::FromCorners(10, 20, 30, 20), kWhite},
                           {"bottom", Rect::FromCorners(10, 25, 30, 25), kWhite},
                           {"left", Rect::FromCorners(10, 20, 10, 25), kWhite},
                           {"right", Rect::FromCorners(30, 20, 30, 25), kWhite},
                           {"inside", Rect::FromCorners(11, 21, 29, 24), kBlack},
                           {"outside left", Rect::FromCorners(9, 19, 9, 26), kBlack},
                           {"outside right", Rect::FromCorners(31, 19, 31, 26), kBlack},
                       });
}

TEST(Boxes, RaisedAndSunkenBoxesGiveTheSharedCornersToTheEdgesDrawnLast) {
  struct Case {
    const char* name;
    bool sunken;
    Colour top_left;      // the top and left edges' colour
    Colour bottom_right;  // the right and bottom edges' colour
  };
  // Both calls below pass the light and dark colours in the same order; the sunken box is the one
  // that swaps them round.
  const Case cases[] = {{"raised", false, kWhite, kDarkGrey}, {"sunken", true, kDarkGrey, kWhite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    if (c.sunken) {
      DrawSunkenBox(bench.platform.graphics(), 100, 50, 140, 80, kBlue, kWhite, kDarkGrey);
    } else {
      DrawRaisedBox(bench.platform.graphics(), 100, 50, 140, 80, kBlue, kWhite, kDarkGrey);
    }
    const Screen& screen = bench.platform.screen();
    // The top edge is checked only to x 139 and the left edge only to y 79. Their last pixels,
    // (140, 50) and (100, 80), belong to the right and bottom edges, which are drawn over them.
    // Drawing the edges in another order would change just these corners.
    ExpectPixels(screen, {
                             {"inside", Rect::FromCorners(101, 51, 139, 79), kBlue},
                             {"top edge", Rect::FromCorners(100, 50, 139, 50), c.top_left},
                             {"left edge", Rect::FromCorners(100, 50, 100, 79), c.top_left},
                             {"right edge", Rect::FromCorners(140, 50, 140, 80), c.bottom_right},
                             {"bottom edge", Rect::FromCorners(100, 80, 140, 80), c.bottom_right},
                             {"nothing outside", Rect::FromCorners(99, 81, 141, 81), kBlack},
                         });
    EXPECT_EQ(screen.At(100, 50), c.top_left);
    EXPECT_EQ(screen.At(140, 50), c.bottom_right);
    EXPECT_EQ(screen.At(100, 80), c.bottom_right);
    EXPECT_EQ(screen.At(140, 80), c.bottom_right);
  }
}

TEST(Boxes, ButtonOkAtTwoEightyTwoForty) {
  Bench bench;
  // With filled blocks the caption is one solid 16 by 16 rectangle, so its exact place can be
  // checked as an area.
  bench.state.font = test_support::BlockFont(16);
  DrawButton(bench.platform, bench.state, 280, 240, "OK");
  const Screen& screen = bench.platform.screen();
  // The face box runs from (280, 240) to (360, 270) and the outline lies one pixel outside it. Two
  // glyphs are 16 pixels wide, so the caption starts (80 - 16) / 2 = 32 pixels in, at x 312, and 8
  // rows down, at y 248. The right and bottom edges are as black as the outline, so those sides
  // look two pixels thick.
  ExpectPixels(screen, {
                           {"face left of caption", Rect::FromCorners(281, 241, 311, 269), kBlue},
                           {"face right of caption", Rect::FromCorners(328, 241, 359, 269), kBlue},
                           {"face above caption", Rect::FromCorners(312, 241, 327, 247), kBlue},
                           {"face below caption", Rect::FromCorners(312, 264, 327, 269), kBlue},
                           {"caption", Rect::FromCorners(312, 248, 327, 263), kWhite},
                           {"light top", Rect::FromCorners(280, 240, 359, 240), kLightGrey},
                           {"light left", Rect::FromCorners(280, 240, 280, 269), kLightGrey},
                           {"dark right", Rect::FromCorners(360, 240, 360, 270), kBlack},
                           {"dark bottom", Rect::FromCorners(280, 270, 360, 270), kBlack},
                           {"outline top", Rect::FromCorners(279, 239, 361, 239), kBlack},
                           {"outline bottom", Rect::FromCorners(279, 271, 361, 271), kBlack},
                           {"outline left", Rect::FromCorners(279, 239, 279, 271), kBlack},
                           {"outline right", Rect::FromCorners(361, 239, 361, 271), kBlack},
                       });
  // The black outline must really be drawn: draw it over a white ground.
  Bench white;
  white.platform.screen().FillRect(kScreenRect, kSolidPattern, kWhite, kWhite);
  DrawButton(white.platform, white.state, 280, 240, "OK");
  // Only the outline and the row above it are checked, so the caption's font plays no part here.
  // The white row at y 238 shows that the outline is a single pixel wide.
  ExpectPixels(white.platform.screen(),
               {{"outline top", Rect::FromCorners(279, 239, 361, 239), kBlack},
                {"outline left", Rect::FromCorners(279, 239, 279, 271), kBlack},
                {"outside", Rect::FromCorners(278, 238, 362, 238), kWhite}});
}

TEST(Boxes, ButtonCaptionsAreCentred) {
  struct Case {
    std::string caption;
    std::int32_t offset;
  };
  // The offset is (80 - 8 * length) / 2, counted in code page 866 bytes: three bytes give 28, two
  // give 32 and one gives 36.
  const Case cases[] = {{"\x8D\xA5\xE2", 28}, {"\x84\xA0", 32}, {"OK", 32}, {"X", 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Bench bench;
    // The font is left as the bench sets it up. ReadGlyphs understands only CodeFont's layout, so
    // these readings depend on the bench starting with such a font.
    DrawButton(bench.platform, bench.state, 340, 240, c.caption);
    const auto glyphs =
        ReadGlyphs(bench.platform.screen(), 340 + c.offset, 248, c.caption.size(), kBlue);
    // A glyph even one pixel off its place makes the whole reading fail, so this line checks the
    // centring and the loop below the codes and colour.
    ASSERT_TRUE(glyphs);
    for (std::size_t i = 0; i < c.caption.size(); ++i) {
      EXPECT_EQ((*glyphs)[i], (DrawnGlyph{static_cast<std::uint8_t>(c.caption[i]), kWhite}));
    }
  }
}

TEST(Boxes, WindowTitleBarAndCentredTitle) {
  const std::string title = "\x8F\xAE\xA4\xE2\xA2\xA5\xE0\xA6\xA4\xA5\xAD\xA8\xA5";  // 13 bytes
  Bench bench;
  // The layers nest by one pixel: the outline at 150 to 490, the raised body at 151 to 489, the
  // title bar from 152 to 488. The title's 13 bytes take 104 pixels round the middle column (150 +
  // 490) / 2 = 320, so they cover x 268 to 371.
  DrawWindow(bench.platform, bench.state, 150, 150, 490, 300, title, "~Status~ text");
  const Screen& screen = bench.platform.screen();
  // CodeFont inks only its first two rows, here 154 and 155. That is why the bar can be checked as
  // plain blue under the title from row 156 on.
  ExpectPixels(screen,
               {
                   {"outline top", Rect::FromCorners(150, 150, 490, 150), kBlack},
                   {"outline left", Rect::FromCorners(150, 150, 150, 300), kBlack},
                   {"body light top", Rect::FromCorners(151, 151, 488, 151), kWhite},
                   {"body light left", Rect::FromCorners(151, 151, 151, 298), kWhite},
                   {"body dark right", Rect::FromCorners(489, 151, 489, 299), kDarkGrey},
                   {"body dark bottom", Rect::FromCorners(151, 299, 489, 299), kDarkGrey},
                   {"title bar left of title", Rect::FromCorners(152, 152, 267, 171), kBlue},
                   {"title bar right of title", Rect::FromCorners(372, 152, 488, 171), kBlue},
                   {"title bar under title", Rect::FromCorners(268, 156, 371, 171), kBlue},
                   {"body under the bar", Rect::FromCorners(152, 172, 488, 298), kLightGrey},
               });
  const auto glyphs = ReadGlyphs(screen, 268, 154, title.size(), kBlue);
  ASSERT_TRUE(glyphs);
  for (std::size_t i = 0; i < title.size(); ++i) {
    EXPECT_EQ((*glyphs)[i], (DrawnGlyph{static_cast<std::uint8_t>(title[i]), kWhite})) << i;
  }
  // StatusBarText puts the tildes back from the colour changes, so this one comparison covers the
  // codes and the highlight.
  EXPECT_EQ(test_support::StatusBarText(screen), "~Status~ text");
}

TEST(Boxes, WindowTitleCentreTruncates) {
  // Middle column 320 for (200, 440); an odd sum rounds down: (201 + 440) / 2 = 320.
  for (const std::int32_t left : {200, 201}) {
    SCOPED_TRACE(left);
    Bench bench;
    DrawWindow(bench.platform, bench.state, left, 210, 440, 270, "abc", "");
    // "abc" is 24 pixels wide and starts at 320 - 12 = 308, four rows below the window's top at
    // 210. Rounding up for the odd sum would move it to 309 and the reading would find nothing.
    EXPECT_EQ(ReadGlyph(bench.platform.screen(), 308, 214, kBlue), (DrawnGlyph{'a', kWhite}));
  }
}

TEST(Boxes, StatusBarIsRepaintedWhole) {
  Bench bench;
  // In a block font the blanks are filled too, so each of the hint's places shows its colour, even
  // where the text has a space.
  bench.state.font = test_support::BlockFont(16);
  // Glyph n stands at x 4 + 8 * n. The key name F1 begins at glyph 1, x 12, and F10 at glyph 69, x
  // 556. The last of the 78 places ends at 4 + 78 * 8 - 1 = 627.
  ShowStatus(bench.platform, bench.state, kMainMenuHint);
  const Screen& screen = bench.platform.screen();
  // 78 glyphs drawn from x 4: blocks reach x 627, the key names in magenta.
  ExpectPixels(screen, {
                           {"bar left of text", Rect::FromCorners(3, 460, 3, 479), kLightGrey},
                           {"bar above text", Rect::FromCorners(3, 460, 637, 461), kLightGrey},
                           {"bar below text", Rect::FromCorners(3, 478, 637, 479), kLightGrey},
                           {"bar right of text", Rect::FromCorners(628, 460, 637, 479), kLightGrey},
                           {"blank", Rect::FromCorners(4, 462, 11, 477), kBlack},
                           {"F1", Rect::FromCorners(12, 462, 27, 477), kMagenta},
                           {"rest", Rect::FromCorners(28, 462, 107, 477), kBlack},
                           {"F10", Rect::FromCorners(556, 462, 579, 477), kMagenta},
                           {"blank and Выход", Rect::FromCorners(580, 462, 627, 477), kBlack},
                           {"blanks before F10", Rect::FromCorners(492, 462, 555, 477), kBlack},
                           {"outside the bar", Rect::FromCorners(0, 460, 2, 479), kBlack},
                           {"outside the bar", Rect::FromCorners(638, 460, 639, 479), kBlack},
                       });
  // Two glyphs end at x 19. From x 20 on the bar must be plain again, or the tail of the longer
  // hint would stay visible behind a shorter text.
  ShowStatus(bench.platform, bench.state, "ab");
  ExpectPixels(screen, {{"after a shorter text", Rect::FromCorners(20, 460, 637, 479), kLightGrey},
                        {"the shorter text", Rect::FromCorners(4, 462, 19, 477), kBlack}});
}

TEST(Boxes, MainScreenIsBlackWithABorderOpenAtTheBottom) {
  Bench bench;
  Screen& screen = bench.platform.screen();
  // On the black screen of a new bench a missing clear would not show, so the drawing starts from
  // white.
  screen.FillRect(kScreenRect, kSolidPattern, kWhite, kWhite);
  DrawMainScreen(bench.platform, bench.state);
  // The side borders run down to row 479, while the black inside ends at row 459 where the status
  // bar begins. Only rows 460 and 461 of the bar are checked as an area, since the text starts at
  // row 462.
  ExpectPixels(screen, {
                           {"top border", Rect::FromCorners(3, 3, 637, 3), kLightGrey},
                           {"left border", Rect::FromCorners(3, 3, 3, 479), kLightGrey},
                           {"right border", Rect::FromCorners(637, 3, 637, 479), kLightGrey},
                           {"above the border", Rect::FromCorners(0, 0, 639, 2), kBlack},
                           {"left of the border", Rect::FromCorners(0, 0, 2, 479), kBlack},
                           {"right of the border", Rect::FromCorners(638, 0, 639, 479), kBlack},
                           {"inside", Rect::FromCorners(4, 4, 636, 459), kBlack},
                           {"status bar", Rect::FromCorners(3, 460, 637, 461), kLightGrey},
                       });
  EXPECT_EQ(test_support::StatusBarText(screen), std::string(kMainMenuHint.view()));
}

// A screen where every pixel has its own colour pattern, so a shifted restore shows.
void PaintPattern(Screen& screen, int seed) {
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      // The colour changes by 3 from column to column and by 5 from row to row. Seeds less than 16
      // apart differ at every pixel: (1, 0) is 3 with seed 0 and 10 with seed 7. A pixel that was
      // not restored therefore cannot match by chance.
      screen.Plot(x, y, static_cast<Colour>((x * 3 + y * 5 + seed) % 16));
    }
  }
}

TEST(ScreenSave, RestoreGivesBackTheCapturedRectangleOnly) {
  Bench bench;
  Screen& screen = bench.platform.screen();
  PaintPattern(screen, 0);
  // This is a full copy, needed because `screen` is a reference to the live screen and is painted
  // over below.
  const Screen at_capture = screen;
  SaveScreenRect(bench.platform, bench.state);
  const std::size_t image_size = Graphics::ImageSize(75, 110, 565, 370);
  EXPECT_EQ(bench.state.screen_save.size, image_size);
  // The heap holds the capture and nothing else, so the limits set in the tests below can be
  // worked out from the image size alone.
  EXPECT_EQ(bench.platform.heap().in_use(), image_size);

  PaintPattern(screen, 7);  // the window, and the status bar and the rest outside it
  const Screen meanwhile = screen;
  RestoreScreenRect(bench.platform, bench.state);

  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      // Inside the saved rectangle the old picture must be back; outside it the later painting
      // must stay, the status bar included.
      const Screen& expected = kScreenSaveRect.Contains({x, y}) ? at_capture : meanwhile;
      ASSERT_EQ(screen.At(x, y), expected.At(x, y)) << "(" << x << ", " << y << ")";
    }
  }
  // Restoring uses the capture up: the slot is empty and its memory returned, so a capture can be
  // put back once.
  EXPECT_TRUE(bench.state.screen_save.image.empty());
  EXPECT_EQ(bench.platform.heap().in_use(), 0u);
}

TEST(ScreenSave, RefusedHeapIsFailure203) {
  const std::size_t image_size = Graphics::ImageSize(75, 110, 565, 370);
  // One byte less than the capture needs, the tightest limit that must still be refused.
  Bench bench({}, test_support::HeapLimit(image_size - 1));
  try {
    SaveScreenRect(bench.platform, bench.state);
    // FAIL leaves the test function, so the checks after the catch run only when the failure was
    // thrown.
    FAIL() << "the capture was made without the memory for it";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::kHeapOverflow);
    EXPECT_EQ(failure.exit_status(), 203);
  }
  // A refused capture must leave the slot empty and nothing counted as in use, just as if it had
  // never been asked for.
  EXPECT_TRUE(bench.state.screen_save.image.empty());
  EXPECT_EQ(bench.platform.heap().in_use(), 0u);
}

TEST(ScreenSave, SecondCaptureReleasesTheFirst) {
  // Room for exactly one capture: a leak of the first would make the second fail.
  const std::size_t image_size = Graphics::ImageSize(75, 110, 565, 370);
  Bench bench({}, test_support::HeapLimit(image_size));
  Screen& screen = bench.platform.screen();
  PaintPattern(screen, 1);
  SaveScreenRect(bench.platform, bench.state);
  PaintPattern(screen, 2);
  const Screen at_second = screen;
  // The limit leaves no room for two images, so the first has to be released before memory for the
  // second is requested.
  SaveScreenRect(bench.platform, bench.state);
  EXPECT_EQ(bench.platform.heap().in_use(), image_size);
  // A third pattern goes on the screen so that a restore which does nothing cannot pass. The
  // pictures of seeds 1, 2 and 3 differ at every pixel, which tells the first capture from the
  // second.
  PaintPattern(screen, 3);
  RestoreScreenRect(bench.platform, bench.state);
  EXPECT_EQ(test_support::FirstDifference(screen, at_second, kScreenSaveRect), std::nullopt)
      << "the restore must give back the later capture";
  EXPECT_EQ(bench.platform.heap().in_use(), 0u);
}

TEST(ScreenSave, RestoreWithAnEmptySlotChangesNothing) {
  Bench bench;
  Screen& screen = bench.platform.screen();
  PaintPattern(screen, 4);
  const Screen before = screen;
  // Nothing was captured on this bench, so the slot is as start-up leaves it. The whole screen is
  // compared afterwards, not just the saved rectangle.
  RestoreScreenRect(bench.platform, bench.state);
  EXPECT_EQ(test_support::FirstDifference(screen, before), std::nullopt);
}

}  // namespace
}  // namespace vellumar
