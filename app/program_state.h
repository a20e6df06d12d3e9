// The program's global records, kept in one place so that sessions stay independent.
#pragma once

#include "plot/plot_state.h"

namespace vellumar {

// The whole record: the graph layer's (which holds the screen layer's) and the shell's own.
struct ProgramState : PlotState {
  bool failure_handler_armed = false;  // the exit-handler slot holds the FatalErrorHandler
};

}  // namespace vellumar
