// The fixed axes and the graph plotter.
#pragma once

#include <cstdint>

#include "platform/cp866.h"
#include "platform/extended_real.h"
#include "platform/platform.h"
#include "platform/stored_real.h"
#include "plot/function_model.h"
#include "plot/plot_state.h"

namespace vellumar {

// The status-bar text while the demo runs; PlotFunction puts it back after an animated graph.
inline constexpr Cp866String kDemoHint{u8" Для выхода из ~Демо~ нажмите любую клавишу"};

// The origin of the axes on the screen and the pixels per unit on both of them.
inline constexpr std::int32_t kOriginX = 320;
inline constexpr std::int32_t kOriginY = 240;
inline constexpr ExtendedReal kPlotScale = ExtendedReal::FromInt(32);
// Below this magnitude of the denominator, TG and CTG draw no point and lift the pen: 0.05 to
// the 64 bits of the extended real.
inline constexpr ExtendedReal kPoleThreshold =
    ExtendedReal::FromParts(false, 0xcccccccccccccccd, -5);

void DrawAxes(Platform& platform, const PlotState& state);
void DrawPiMark(Platform& platform, const PlotState& state, std::int32_t x, std::int32_t y);
void PlotFunction(Platform& platform, const PlotState& state, FunctionKind kind, StoredReal a,
                  StoredReal b, StoredReal c, Colour colour, bool animated);
[[nodiscard]] StoredReal Tan(StoredReal t);
[[nodiscard]] StoredReal Cotan(StoredReal t);
void ClearPlot(Platform& platform, PlotState& state);

// The screen row of the value y: 240 - round(32 * y), halves to even; failure 207 when
// 32 * y does not fit 32 bits.
[[nodiscard]] std::int32_t PlotRow(StoredReal y);

}  // namespace vellumar
