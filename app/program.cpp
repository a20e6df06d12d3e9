// Start-up, the main menu loop and the program entry.
#include "app/program.h"

#include <memory>

#include "analysis/analysis_window.h"
#include "app/fatal_error.h"
#include "app/help_viewer.h"
#include "input/key_table.h"
#include "input/keyboard.h"
#include "platform/quit_program.h"
#include "plot/new_graph.h"
#include "plot/plotter.h"
#include "ui/boxes.h"
#include "ui/dialogs.h"

namespace vellumar {

namespace {

constexpr std::uint32_t kLoadingPauseMs = 300;
constexpr std::uint32_t kOkPauseMs = 100;
constexpr const char* kFontFileName = "vgarus.fnt";

}  // namespace

void ShowLoadingMessage(Platform& platform) {
  platform.WriteLine("Loading Engine... Please wait...");
  platform.Delay(kLoadingPauseMs);
  platform.WriteLine("Ok");
  platform.Delay(kOkPauseMs);
}

void StartGraphics(Platform& platform, ProgramState& state) {
  platform.Randomize();
  platform.graphics().InitGraph();
  platform.graphics().GetFillPattern(state.startup_fill_pattern);
  LoadFont(platform.LocateDataFile(kFontFileName), state.font);
  // The exit handler in place at this moment is none, so there is nothing to remember.
}

void RunProgram(Platform& platform, ProgramState& state) {
  StartGraphics(platform, state);
  state.failure_handler_armed = true;
  for (;;) {
    // The restart point: a failure handled below comes back here, at the same call depth.
    try {
      DrawMainScreen(platform, state);
      ShowAbout(platform, state);
      MainMenuLoop(platform, state);
    } catch (const RunTimeFailure&) {
      if (!state.failure_handler_armed) throw;
      // The run-time system empties the slot before it calls the handler: it fires once a run.
      state.failure_handler_armed = false;
      FatalErrorHandler(platform, state);
    }
  }
}

void MainMenuLoop(Platform& platform, ProgramState& state) {
  ShowStatus(platform, state, kMainMenuHint);
  DrawAxes(platform, state);
  state.function_model = FunctionModel{};
  state.graphs_shown.clear();
  for (;;) {
    WaitKey(platform, state.last_key);
    const KeyCode key = state.last_key;
    if (key == kKeyF1) {
      ShowHelp(platform, state);
    } else if (key == kKeyF2) {
      NewGraph(platform, state);
    } else if (key == kKeyF3) {
      ClearPlot(platform, state);
    } else if (key == kKeyF4) {
      ShowAnalysis(platform, state);
    } else if (key == kKeyF5) {
      RunDemo(platform, state);
    }
  }
}

namespace {

RunResult RunToTheEnd(Platform& platform, ProgramState& state) {
  try {
    try {
      ShowLoadingMessage(platform);
      RunProgram(platform, state);
    } catch (const HostStop& stop) {
      if (stop.kind == HostStop::Kind::kQuiet) return RunResult{0, std::nullopt};
      QuitProgram(platform);
    }
  } catch (const ProgramExit& exit) {
    return RunResult{exit.status, std::nullopt};
  } catch (const RunTimeFailure& failure) {
    return RunResult{failure.exit_status(), failure.number()};
  }
  return RunResult{};
}

}  // namespace

RunResult RunVellumar(Host& host, const PlatformOptions& options) {
  // Off the stack: the screen alone is 300 KB, more than a small stack holds.
  const auto platform = std::make_unique<Platform>(host, options);
  const auto state = std::make_unique<ProgramState>();
  const RunResult result = RunToTheEnd(*platform, *state);
  host.RunEnded(platform->screen());
  return result;
}

}  // namespace vellumar
