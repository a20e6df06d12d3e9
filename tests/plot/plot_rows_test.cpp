// Plot rows of sines with huge and ordinary B against sines computed with an exact reduction.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/real_literals.h"
#include "platform/screen.h"
#include "plot/plot_test_support.h"
#include "plot/plotter.h"
#include "support/exact_trig.h"

namespace vellumar {
namespace {

constexpr Colour kPlotColour = 12;
constexpr std::int16_t kFirstSample = -315;
constexpr std::int16_t kLastSample = 315;

// The row of sample i as the plotter's arithmetic gives it, with the exact sine or cosine.
std::int32_t ExactRow(FunctionKind kind, StoredReal a, StoredReal b, StoredReal c, int i) {
  const long double x = ToLongDouble(Stored(static_cast<long double>(i) / 32).value());
  const long double t =
      ToLongDouble(Stored(ToLongDouble(b.value()) * x + ToLongDouble(c.value())).value());
  const long double wave =
      kind == FunctionKind::kSin ? exact_trig::ExactSin(t) : exact_trig::ExactCos(t);
  const long double y = ToLongDouble(Stored(ToLongDouble(a.value()) * wave).value());
  return 240 - RoundToInt32(ToExtended(32 * y));
}

// The picture the exact rows make: each point joined to the one before, as the plotter joins.
Screen ExpectedCurve(FunctionKind kind, StoredReal a, StoredReal b, StoredReal c) {
  Screen screen;
  Point previous{};
  bool first = true;
  for (int i = kFirstSample; i <= kLastSample; ++i) {
    if (i == 0) continue;
    const Point point{320 + i, ExactRow(kind, a, b, c, i)};
    screen.DrawLine(first ? point : previous, point, kPlotColour);
    previous = point;
    first = false;
  }
  return screen;
}

TEST(PlotRows, WavesOfHugeAndOrdinaryBFollowTheExactSine) {
  const struct {
    FunctionKind kind;
    const char* b;
    long double b_value;
  } kCases[] = {
      // Far past the range where the FPU's own reduction is exact enough.
      {FunctionKind::kSin, "1e12", 1e12L},
      {FunctionKind::kSin, "1e15", 1e15L},
      {FunctionKind::kSin, "4e17", 4e17L},
      {FunctionKind::kSin, "1e18", 1e18L},
      {FunctionKind::kSin, "4e18", 4e18L},
      {FunctionKind::kCos, "4e17", 4e17L},
      {FunctionKind::kCos, "1e18", 1e18L},
      // Ordinary ones, and one whose arguments cross 2^19 inside the graph.
      {FunctionKind::kSin, "3", 3},
      {FunctionKind::kCos, "1000", 1000},
      {FunctionKind::kSin, "60000", 60000},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string(row.kind == FunctionKind::kSin ? "5SIN(" : "5COS(") + row.b + "X)");
    const StoredReal a = Stored(5);
    const StoredReal b = Stored(row.b_value);
    const StoredReal c{};
    plot_test::Session session;
    PlotFunction(session.platform, session.state, row.kind, a, b, c, kPlotColour, false);
    const Screen expected = ExpectedCurve(row.kind, a, b, c);
    // Amplitude 5 keeps the curve within rows 80 to 400, clear of the frame and the status bar.
    int wrong = 0;
    int first_wrong_column = -1;
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      for (std::int32_t y = 4; y < 460; ++y) {
        const bool drawn = session.screen().At(x, y) == kPlotColour;
        if (drawn != (expected.At(x, y) == kPlotColour)) {
          if (wrong++ == 0) first_wrong_column = x;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "first at column " << first_wrong_column;
  }
}

}  // namespace
}  // namespace vellumar
