// The new-graph command and the demo.
#pragma once

#include <string_view>

#include "app/program_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"
#include "plot/plotter.h"

namespace vellumar {

void NewGraph(Platform& platform, ProgramState& state);
// Recognises and draws the typed text; a recognised one becomes the current function.
void ApplyFunctionText(Platform& platform, ProgramState& state, std::string_view text);
void RunDemo(Platform& platform, ProgramState& state);

}  // namespace vellumar
