// Tests of the axes and the plotter, drawn into the screen buffer.
#include "plot/plotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/real_literals.h"
#include "platform/run_time_failure.h"
#include "plot/plot_test_support.h"
#include "ui/boxes.h"

namespace vellumar {
namespace {

using plot_test::RowsOfColour;
using plot_test::Session;

// The axes are white, so searching a column for this colour finds pixels of the curve and not of
// the axis beneath it.
constexpr Colour kPlotColour = 12;

StoredReal Real(long double v) {
  return Stored(v);
}

// Draws one curve on a fresh session without axes. The whole session is returned, so a test can
// look at the clock as well as the screen.
std::unique_ptr<Session> Plotted(FunctionKind kind, long double a, long double b, long double c,
                                 bool animated = false) {
  auto session = std::make_unique<Session>();
  PlotFunction(session->platform, session->state, kind, Real(a), Real(b), Real(c), kPlotColour,
               animated);
  return session;
}

TEST(PlotFunction, SinRowsAtTheListedColumns) {
  const auto s = Plotted(FunctionKind::kSin, 1, 1, 0);
  // The expected row is 240 - 32 * sin((column - 320) / 32), with the product rounded. Column 635
  // is x = 9.84375, where the sine is -0.407, so the curve lies 13 rows below the axis, on row
  // 253.
  const struct {
    std::int32_t column, row;
  } kPoints[] = {{321, 239}, {319, 241}, {352, 213}, {370, 208},
                 {420, 239}, {5, 227},   {635, 253}, {521, 240}};
  for (const auto& p : kPoints) {
    SCOPED_TRACE(p.column);
    // SIN's slope never exceeds one pixel a column, so each column holds its one point.
    EXPECT_EQ(RowsOfColour(s->screen(), p.column, kPlotColour), std::vector<std::int32_t>{p.row});
  }
  // The curve runs from column 5 to 635 and no further.
  EXPECT_TRUE(RowsOfColour(s->screen(), 4, kPlotColour).empty());
  EXPECT_TRUE(RowsOfColour(s->screen(), 636, kPlotColour).empty());
  // Column 320 has no point of its own, but the line from 319 to 321 passes through it.
  EXPECT_EQ(RowsOfColour(s->screen(), 320, kPlotColour).size(), 1u);
}

TEST(PlotFunction, PolesLeaveGaps) {
  const struct {
    FunctionKind kind;
    std::vector<std::pair<int, int>> gaps;
  } kCases[] = {
      {FunctionKind::kTg, {{68, 70}, {168, 170}, {269, 271}, {369, 371}, {470, 472}, {570, 572}}},
      {FunctionKind::kCtg,
       {{17, 20}, {118, 120}, {218, 221}, {319, 321}, {419, 422}, {520, 522}, {620, 623}}},
  };
  // A gap surrounds each zero of the divisor, the cosine for TG and the sine for CTG. For TG,
  // column 370 is x = 1.5625, just short of pi / 2, where the cosine is only about 0.008.
  for (const auto& row : kCases) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    const auto s = Plotted(row.kind, 1, 1, 0);
    for (const auto& [first, last] : row.gaps) {
      for (int column = first; column <= last; ++column) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(RowsOfColour(s->screen(), column, kPlotColour).empty());
      }
      // The branches on either side are drawn.
      EXPECT_FALSE(RowsOfColour(s->screen(), first - 3, kPlotColour).empty() &&
                   RowsOfColour(s->screen(), last + 3, kPlotColour).empty());
    }
  }
}

TEST(PlotFunction, TgPenGoesUpBetweenColumns368And372) {
  // Both points lie off the screen, one above and one below it.
  EXPECT_EQ(PlotRow(Tan(Real(48.0L / 32))), -211);
  // tan 1.625 is about -18.43, and 32 times that rounds to -590, so the row is 240 + 590 = 830. On
  // the other side of the pole, tan 1.5 is about 14.10, which gives 240 - 451 = -211.
  EXPECT_EQ(PlotRow(Tan(Real(52.0L / 32))), 830);
  const auto s = Plotted(FunctionKind::kTg, 1, 1, 0);
  // A line joining them would cross every row of the screen.
  for (int column = 368; column <= 372; ++column) {
    SCOPED_TRACE(column);
    EXPECT_TRUE(RowsOfColour(s->screen(), column, kPlotColour).empty());
  }
}

TEST(PlotFunction, FlatGraphsLieOnRow240) {
  const struct {
    const char* name;
    FunctionKind kind;
    long double a, b;
  } kCases[] = {
      {"0SIN(X)", FunctionKind::kSin, 0, 1},
      {"0TG(X) keeps its gaps", FunctionKind::kTg, 0, 1},
      // 32 * 0.015625 is exactly one half, which rounds to the even 0.
      {"0.015625COS(0X)", FunctionKind::kCos, 0.015625L, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    auto s = std::make_unique<Session>();
    // The axes come first so that the flat curve has to paint over the white axis, which lies on
    // the same row 240.
    DrawAxes(s->platform, s->state);
    PlotFunction(s->platform, s->state, row.kind, Real(row.a), Real(row.b), Real(0), kPlotColour,
                 false);
    for (int column = 5; column <= 635; ++column) {
      SCOPED_TRACE(column);
      // A zero factor makes the value zero but does not remove the pole: the gap depends on the
      // cosine alone. The expected gaps are therefore worked out from the same threshold that the
      // plotter uses.
      const bool pole = row.kind == FunctionKind::kTg &&
                        std::fabs(std::cos((column - 320) / 32.0L)) < ToLongDouble(kPoleThreshold);
      EXPECT_EQ(RowsOfColour(s->screen(), column, kPlotColour),
                pole ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{240});
    }
    EXPECT_NE(s->screen().At(4, 240), kPlotColour);
    EXPECT_NE(s->screen().At(636, 240), kPlotColour);
  }
}

// Where a curve of huge values crosses row 240 between the columns of two points.
bool NearCrossing(std::int32_t column) {
  // Turns the column back into x and measures, in columns, how far it is from the nearest multiple
  // of pi. The crossing at pi lies at 320 + 100.53 = 420.53, so columns 420 to 422 count as near,
  // while 419, at 1.53 columns away, does not.
  const long double x = (column - 320) / 32.0L;
  const long double pi = std::acos(-1.0L);
  const long double turns = std::round(x / pi);
  return std::fabs(x - turns * pi) * 32 <= 1.5L;
}

TEST(PlotFunction, RowsBeyondSixteenBitsStayOnTheirSide) {
  // 32 * 10^6 * sin(x) is far beyond 16 bits almost everywhere: only the steep crossings of
  // row 240 show, and each of them runs through every row of the plot area (the frame and the
  // status bar are painted over afterwards).
  const auto s = Plotted(FunctionKind::kSin, 1e6L, 1, 0);
  int crossings_seen = 0;
  for (int column = 0; column < kScreenWidth; ++column) {
    const auto rows = RowsOfColour(s->screen(), column, kPlotColour);
    if (!NearCrossing(column)) {
      SCOPED_TRACE(column);
      EXPECT_TRUE(rows.empty());
    }
  }
  // These are columns beside 320 + 32 * pi * k for k from -3 to 3, for example 421 for the
  // crossing at 420.53.
  for (const int centre : {19, 119, 220, 320, 421, 521, 622}) {
    SCOPED_TRACE(centre);
    for (int y = 4; y < kStatusBarRect.top; ++y) {
      bool lit = false;
      // The steep line is shared between neighbouring columns, so a row counts as crossed when any
      // one of the three is lit.
      for (int column = centre - 1; column <= centre + 1; ++column) {
        lit = lit || s->screen().At(column, y) == kPlotColour;
      }
      if (!lit) {
        ADD_FAILURE() << "row " << y << " not crossed";
        break;
      }
    }
    ++crossings_seen;
  }
  EXPECT_EQ(crossings_seen, 7);
}

TEST(PlotFunction, RowBeyondThirtyTwoBitsIsFailure207) {
  auto s = std::make_unique<Session>();
  try {
    // 32 * 10^8 is 3.2 * 10^9, above the 32-bit limit of 2147483647. At column 5 the sine is about
    // 0.41 and the product still fits. It stops fitting where the sine exceeds about 0.67 in size,
    // so the failure arises part of the way along the curve.
    PlotFunction(s->platform, s->state, FunctionKind::kSin, Real(1e8L), Real(1), Real(0),
                 kPlotColour, false);
    ADD_FAILURE() << "no failure raised";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number(), FailureNumber::kInvalidFloatingPointOperation);
  }
}

TEST(PlotFunction, RepaintsTheFrameAndTheStatusBar) {
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    // A tall curve crosses rows 0 to 3 and the status bar.
    auto s = std::make_unique<Session>();
    DrawMainScreen(s->platform, s->state);
    // A factor of 10 gives a height of 320 pixels, so the peaks aim at row -80 and the troughs at
    // row 560.
    PlotFunction(s->platform, s->state, FunctionKind::kSin, Real(10), Real(1), Real(0), kPlotColour,
                 animated);
    EXPECT_EQ(s->platform.graphics().colour(), kLightGrey);

    auto expected = std::make_unique<Session>();
    DrawMainScreen(expected->platform, expected->state);
    // The hint depends on the mode: an animated curve belongs to the demo and must leave the
    // demo's hint, a typed one the main menu's.
    ShowStatus(expected->platform, expected->state,
               animated ? kDemoHint.view() : kMainMenuHint.view());
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // The rows between the frame and the status bar hold the curve itself, which the expected
        // screen lacks.
        if (y > 3 && y < kStatusBarRect.top) continue;
        if (s->screen().At(x, y) != expected->screen().At(x, y)) {
          ADD_FAILURE() << "pixel " << x << "," << y;
          return;
        }
      }
    }
  }
}

TEST(PlotFunction, OnlyAnimatedWavesWait) {
  const struct {
    FunctionKind kind;
    bool animated;
    std::uint64_t ms;
  } kCases[] = {
      {FunctionKind::kSin, true, 630 * 2}, {FunctionKind::kCos, true, 630 * 2},
      {FunctionKind::kTg, true, 0},        {FunctionKind::kCtg, true, 0},
      {FunctionKind::kSin, false, 0},      {FunctionKind::kCos, false, 0},
  };
  // Columns 5 to 635 are 631, but column 320 has no point of its own, which leaves 630 points of 2
  // ms each. The fake clock starts at zero, so its reading is the whole time slept.
  for (const auto& row : kCases) {
    SCOPED_TRACE(static_cast<int>(row.kind) * 2 + row.animated);
    const auto s = Plotted(row.kind, 1, 1, 0, row.animated);
    EXPECT_EQ(s->host.NowMs(), row.ms);
  }
}

TEST(PlotFunction, AnimatedWaveGrowsFromLeftToRight) {
  auto s = std::make_unique<Session>();
  std::vector<int> rightmost;
  // The hook looks at the screen during each sleep, while the curve is still unfinished. It must
  // be set before PlotFunction runs. The value -1 would mean that nothing had been drawn yet.
  s->host.on_sleep = [&](std::uint64_t) {
    int last = -1;
    for (int column = 0; column < kScreenWidth; ++column) {
      if (!RowsOfColour(s->screen(), column, kPlotColour).empty()) last = column;
    }
    rightmost.push_back(last);
  };
  PlotFunction(s->platform, s->state, FunctionKind::kSin, Real(1), Real(1), Real(0), kPlotColour,
               true);
  ASSERT_EQ(rightmost.size(), 630u);
  EXPECT_EQ(rightmost.front(), 5);
  EXPECT_EQ(rightmost.back(), 635);
  // Equal neighbours are allowed here; only a step back to the left would break the order.
  EXPECT_TRUE(std::is_sorted(rightmost.begin(), rightmost.end()));
}

TEST(TanAndCotan, Values) {
  const struct {
    long double t, tan, cotan;
  } kCases[] = {
      {1, 1.5574077246549022305L, 0.64209261593433070301L},
      {-0.5L, -0.54630248984379051326L, -1.8304877217124519193L},
      {3, -0.14254654307427780530L, -7.0152525514345334694L},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(static_cast<double>(row.t));
    const StoredReal tan = Tan(Real(row.t));
    const StoredReal cotan = Cotan(Real(row.t));
    EXPECT_NEAR(static_cast<double>(ToLongDouble(tan.value())), static_cast<double>(row.tan),
                1e-11);
    EXPECT_NEAR(static_cast<double>(ToLongDouble(cotan.value())), static_cast<double>(row.cotan),
                1e-11);
    // The results are stored reals.
    EXPECT_EQ(StoredReal::Round(tan.value()), tan);
    EXPECT_EQ(StoredReal::Round(cotan.value()), cotan);
  }
}

// The letters, marks and numbers of the axes, as the table of positions gives them.
struct NumberCell {
  const char* text;
  std::int32_t x, y;
};
// Each position is the top left corner of the first character. On the horizontal axis a positive n
// starts at 320 + 32n - 3, so 1 stands at 349. A negative one starts 10 pixels before its tick to
// make room for the sign, so -1 stands at 288 - 10 = 278.
constexpr NumberCell kAxisNumbers[] = {
    {"-9", 22, 230},  {"-8", 54, 230},  {"-7", 86, 230},  {"-6", 118, 230}, {"-5", 150, 230},
    {"-4", 182, 230}, {"-3", 214, 230}, {"-2", 246, 230}, {"-1", 278, 230}, {"1", 349, 230},
    {"2", 381, 230},  {"3", 413, 230},  {"4", 445, 230},  {"5", 477, 230},  {"6", 509, 230},
    {"7", 541, 230},  {"8", 573, 230},  {"9", 605, 230},  {"6", 305, 46},   {"5", 305, 78},
    {"4", 305, 110},  {"3", 305, 142},  {"2", 305, 174},  {"1", 305, 206},  {"-1", 300, 270},
    {"-2", 300, 302}, {"-3", 300, 334}, {"-4", 300, 366}, {"-5", 300, 398}, {"-6", 300, 430},
};

TEST(DrawAxes, NumbersStandInTheirCells) {
  // Without a font only the lines, the extra pixels of the pi marks and the numbers show.
  auto s = std::make_unique<Session>();
  s->state.font = BitmapFont{};
  DrawAxes(s->platform, s->state);

  // A second session holds just the lines, arrowheads and extra pixels, drawn by hand, as the
  // reference for everything outside the number cells.
  auto lines = std::make_unique<Session>();
  Graphics& g = lines->platform.graphics();
  g.SetColor(kWhite);
  g.Line(320, 5, 320, 455);
  g.Line(5, 240, 635, 240);
  g.Line(320, 5, 317, 10);
  g.Line(320, 5, 323, 10);
  g.Line(635, 240, 630, 237);
  g.Line(635, 240, 630, 243);
  g.PutPixel(214, 245, kWhite);
  g.PutPixel(416, 245, kWhite);

  // Marks the pixels already checked against a glyph, so that the later pass over the screen
  // leaves them out.
  std::vector<bool> in_cell(kScreenWidth * kScreenHeight, false);
  for (const auto& cell : kAxisNumbers) {
    SCOPED_TRACE(std::string(cell.text) + " at " + std::to_string(cell.x));
    const std::string text = cell.text;
    for (std::size_t k = 0; k < text.size(); ++k) {
      const auto& glyph = kBuiltinFont8x8[static_cast<unsigned char>(text[k])];
      for (int r = 0; r < 8; ++r) {
        for (int col = 0; col < 8; ++col) {
          const int x = cell.x + static_cast<int>(k) * 8 + col;
          const int y = cell.y + r;
          in_cell[y * kScreenWidth + x] = true;
          // The highest bit of a glyph row is its leftmost pixel. Blank pixels are compared too,
          // so a line running through a number would be noticed.
          const bool ink = (glyph[r] >> (7 - col)) & 1;
          EXPECT_EQ(s->screen().At(x, y), ink ? kWhite : kBlack) << x << "," << y;
        }
      }
    }
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (in_cell[y * kScreenWidth + x]) continue;
      if (s->screen().At(x, y) != lines->screen().At(x, y)) {
        ADD_FAILURE() << "stray pixel at " << x << "," << y;
        return;
      }
    }
  }
}

TEST(DrawAxes, LettersAndPiMarks) {
  auto s = std::make_unique<Session>();
  DrawAxes(s->platform, s->state);
  const BitmapFont& font = s->state.font;
  const struct {
    std::uint8_t code;
    std::int32_t x, y;
  } kGlyphs[] = {{'X', 625, 245}, {'Y', 305, 5},    {'O', 305, 245},
                 {'-', 206, 241}, {0xD2, 215, 237}, {0xD2, 417, 237}};
  for (const auto& g : kGlyphs) {
    SCOPED_TRACE(g.x);
    for (int r = 0; r < font.height; ++r) {
      for (int col = 0; col < 8; ++col) {
        // Only ink is checked here, because an axis line may pass through the blank part of a
        // glyph's cell.
        if ((font.glyphs[g.code * font.height + r] >> (7 - col)) & 1) {
          EXPECT_EQ(s->screen().At(g.x + col, g.y + r), kWhite) << col << "," << r;
        }
      }
    }
  }
  // The extra pixel under the left leg of each pi mark.
  EXPECT_EQ(s->screen().At(214, 245), kWhite);
  EXPECT_EQ(s->screen().At(416, 245), kWhite);
  // White stays the current colour after DrawAxes, so a caller that needs another one has to set
  // it.
  EXPECT_EQ(s->platform.graphics().colour(), kWhite);
}

TEST(ClearPlot, FreshMainScreenWithAxes) {
  auto s = std::make_unique<Session>();
  // A value set beforehand shows whether clearing the picture also resets the stored function,
  // which it must not do.
  s->state.function_model.b = Real(3);
  ClearPlot(s->platform, s->state);
  PlotFunction(s->platform, s->state, FunctionKind::kSin, Real(2), Real(1), Real(0), kPlotColour,
               false);
  // The second call has a curve to remove. The result must equal a main screen with axes on which
  // no curve was ever drawn.
  ClearPlot(s->platform, s->state);

  auto expected = std::make_unique<Session>();
  DrawMainScreen(expected->platform, expected->state);
  DrawAxes(expected->platform, expected->state);
  EXPECT_TRUE(s->screen().pixels() == expected->screen().pixels());
  EXPECT_EQ(s->state.function_model.b, Real(3));
}

}  // namespace
}  // namespace vellumar
