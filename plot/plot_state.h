// The records the graph layer adds to the screen layer's: the current function and its colour.
#pragma once

#include <vector>

#include "platform/screen.h"
#include "plot/function_model.h"
#include "ui/ui_state.h"

namespace vellumar {

struct PlotState : UiState {
  FunctionModel function_model;
  Colour plot_colour = 0;          // colour of the last typed function; never cleared
  std::vector<Text> graphs_shown;  // the functions drawn since the plot was last cleared, in order
};

}  // namespace vellumar
