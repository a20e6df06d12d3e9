// The axes with their marks and numbers, the graph plotter, and the F3 command.
#include "plot/plotter.h"

#include <array>
#include <limits>
#include <string>

#include "platform/real_math.h"
#include "platform/run_time_failure.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"

namespace vellumar {

namespace {

constexpr Cp866String kPlotClearedNote{u8"Экран очищен"};

constexpr Colour kAxesColour = kWhite;
constexpr Colour kFrameColour = kLightGrey;
constexpr int kSolidFill = 1;

// The π mark is the box-drawing glyph "╥" with one pixel more under its left leg.
constexpr Cp866String kPiGlyph{u8"╥"};
constexpr Cp866String kLetterX{u8"X"};
constexpr Cp866String kLetterY{u8"Y"};
constexpr Cp866String kLetterO{u8"O"};
constexpr Cp866String kMinusSign{u8"-"};

constexpr int kXAxisNumberFirst = -9;
constexpr int kXAxisNumberLast = 9;
constexpr int kYAxisNumberFirst = 6;
constexpr int kYAxisNumberLast = -6;
constexpr std::int32_t kUnitPixels = 32;

constexpr std::int16_t kFirstColumn = -315;
constexpr std::int16_t kLastColumn = 315;
constexpr std::uint32_t kAnimationDelayMs = 2;

// x = i / 32 of every sample column as a stored real; exact, so it is worked out once.
const std::array<StoredReal, kLastColumn - kFirstColumn + 1>& ColumnValues() {
  static const auto kValues = [] {
    std::array<StoredReal, kLastColumn - kFirstColumn + 1> values;
    for (int i = kFirstColumn; i <= kLastColumn; ++i) {
      values[i - kFirstColumn] = StoredReal::Round(ExtendedReal::FromInt(i) / kPlotScale);
    }
    return values;
  }();
  return kValues;
}

// numerator / denominator as a stored real; a zero denominator is division by zero (the plotter
// never divides by less than the pole threshold).
StoredReal QuotientOf(ExtendedReal numerator, ExtendedReal denominator) {
  if (denominator == ExtendedReal{}) RaiseFailure(FailureNumber::kDivisionByZero);
  return StoredReal::Round(numerator / denominator);
}

bool IsAnimatedKind(FunctionKind kind) {
  return kind == FunctionKind::kSin || kind == FunctionKind::kCos;
}

}  // namespace

void DrawAxes(Platform& platform, const PlotState& state) {
  Graphics& graphics = platform.graphics();
  Screen& screen = platform.screen();
  graphics.SetColor(kAxesColour);

  graphics.Line(320, 5, 320, 455);
  graphics.Line(5, 240, 635, 240);

  graphics.Line(320, 5, 317, 10);
  graphics.Line(320, 5, 323, 10);
  graphics.Line(635, 240, 630, 237);
  graphics.Line(635, 240, 630, 243);

  DrawText(screen, 625, 245, kLetterX, kAxesColour, state.font);
  DrawText(screen, 305, 5, kLetterY, kAxesColour, state.font);
  DrawText(screen, 305, 245, kLetterO, kAxesColour, state.font);
  DrawText(screen, 206, 241, kMinusSign, kAxesColour, state.font);

  DrawPiMark(platform, state, 215, 241);
  DrawPiMark(platform, state, 417, 241);

  // The numbers are in the library's 8x8 font, in the colour still set above.
  for (int i = kXAxisNumberFirst; i <= kXAxisNumberLast; ++i) {
    const std::string text = std::to_string(i);
    if (i > 0) {
      graphics.OutTextXY(kUnitPixels * i + 317, 230, text);
    } else if (i < 0) {
      graphics.OutTextXY(kUnitPixels * i + 310, 230, text);
    }
  }
  for (int i = kYAxisNumberFirst; i >= kYAxisNumberLast; --i) {
    const std::string text = std::to_string(i);
    if (i > 0) {
      graphics.OutTextXY(305, 238 - kUnitPixels * i, text);
    } else if (i < 0) {
      graphics.OutTextXY(300, 238 - kUnitPixels * i, text);
    }
  }
}

void DrawPiMark(Platform& platform, const PlotState& state, std::int32_t x, std::int32_t y) {
  DrawText(platform.screen(), x, y - 4, kPiGlyph, kAxesColour, state.font);
  platform.graphics().PutPixel(x - 1, y + 4, kAxesColour);
}

std::int32_t PlotRow(StoredReal y) {
  const std::int64_t row =
      std::int64_t{kOriginY} - std::int64_t{RoundToInt32(kPlotScale * y.value())};
  // The row leaves 32 bits only when round(32y) lies within 240 of -2^31: far below the screen,
  // where the largest 32-bit row keeps it.
  if (row > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(row);
}

void PlotFunction(Platform& platform, const PlotState& state, FunctionKind kind, StoredReal a,
                  StoredReal b, StoredReal c, Colour colour, bool animated) {
  Graphics& graphics = platform.graphics();
  graphics.SetColor(colour);
  bool pen_up = true;

  for (std::int16_t i = kFirstColumn; i <= kLastColumn; ++i) {
    // No point at the y axis: the line runs on from column 319 to column 321.
    if (i == 0) continue;
    const StoredReal x = ColumnValues()[i - kFirstColumn];
    const ExtendedReal product = b.value() * x.value();
    const StoredReal t = StoredReal::Round(product + c.value());

    StoredReal y;
    switch (kind) {
      case FunctionKind::kSin:
        y = StoredReal::Round(a.value() * Sin(t));
        break;
      case FunctionKind::kCos:
        y = StoredReal::Round(a.value() * Cos(t));
        break;
      case FunctionKind::kTg: {
        // One reduction for the pole test and Tan both.
        const SineCosine wave = SinCos(t);
        if (Abs(wave.cos) < kPoleThreshold) {
          pen_up = true;
          continue;
        }
        y = StoredReal::Round(a.value() * QuotientOf(wave.sin, wave.cos).value());
        break;
      }
      case FunctionKind::kCtg: {
        const SineCosine wave = SinCos(t);
        if (Abs(wave.sin) < kPoleThreshold) {
          pen_up = true;
          continue;
        }
        y = StoredReal::Round(a.value() * QuotientOf(wave.cos, wave.sin).value());
        break;
      }
    }

    // Changed from the DOS version: the row went to the graphics library as a 16-bit integer and
    // a row beyond that range wrapped round to a wrong place; it goes on as a 32-bit value, so
    // such a point stays off the screen on its own side and the visible part keeps its slope.
    const std::int32_t row = PlotRow(y);
    const std::int32_t column = kOriginX + i;
    if (pen_up) {
      graphics.MoveTo(column, row);
      pen_up = false;
    }
    graphics.LineTo(column, row);
    if (animated && IsAnimatedKind(kind)) platform.Delay(kAnimationDelayMs);
  }

  // Repaint what the curve may have crossed outside the plot area.
  graphics.SetColor(kFrameColour);
  graphics.Line(3, 3, 637, 3);
  ShowStatus(platform, state, animated ? kDemoHint.view() : kMainMenuHint.view());
  graphics.SetFillStyle(kSolidFill, kBlack);
  graphics.Bar(0, 0, 639, 2);
}

StoredReal Tan(StoredReal t) {
  const SineCosine wave = SinCos(t);
  return QuotientOf(wave.sin, wave.cos);
}

StoredReal Cotan(StoredReal t) {
  const SineCosine wave = SinCos(t);
  return QuotientOf(wave.cos, wave.sin);
}

void ClearPlot(Platform& platform, PlotState& state) {
  DrawMainScreen(platform, state);
  DrawAxes(platform, state);
  state.graphs_shown.clear();
  platform.Announce(AnnouncementKind::kMessage, kPlotClearedNote);
}

}  // namespace vellumar
