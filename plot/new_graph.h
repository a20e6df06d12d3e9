// The new-graph command and the demo.
#pragma once

#include <string_view>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "plot/plot_state.h"
#include "plot/plotter.h"

namespace vellumar {

void NewGraph(Platform& platform, PlotState& state);
// Recognises and draws the typed text; a recognised one becomes the current function.
void ApplyFunctionText(Platform& platform, PlotState& state, std::string_view text);
void RunDemo(Platform& platform, PlotState& state);

}  // namespace vellumar
