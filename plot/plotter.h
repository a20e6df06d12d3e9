// The fixed axes and the graph plotter.
#pragma once

#include <cstdint>

#include "app/program_state.h"
#include "platform/platform.h"
#include "platform/stored_real.h"
#include "plot/function_model.h"

namespace vellumar {

void DrawAxes(Platform& platform, const ProgramState& state);
void DrawPiMark(Platform& platform, const ProgramState& state, std::int32_t x, std::int32_t y);
void PlotFunction(Platform& platform, const ProgramState& state, FunctionKind kind, StoredReal a,
                  StoredReal b, StoredReal c, Colour colour, bool animated);
[[nodiscard]] StoredReal Tan(StoredReal t);
[[nodiscard]] StoredReal Cotan(StoredReal t);
void ClearPlot(Platform& platform, const ProgramState& state);

}  // namespace vellumar
