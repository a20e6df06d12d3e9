// Start-up, the main menu loop and the program entry that hosts call.
#pragma once

#include <optional>

#include "app/program_state.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/run_time_failure.h"

namespace vellumar {

void ShowLoadingMessage(Platform& platform);
void StartGraphics(Platform& platform, ProgramState& state);
[[noreturn]] void RunProgram(Platform& platform, ProgramState& state);
[[noreturn]] void MainMenuLoop(Platform& platform, ProgramState& state);

struct RunResult {
  int exit_status = 0;
  std::optional<FailureNumber> unhandled_failure;  // set when a run-time failure ended the run
};

// The whole program on one host, from the loading lines to its end. The host prints the
// failure report, if any, on its own error stream.
RunResult RunVellumar(Host& host, const PlatformOptions& options);

}  // namespace vellumar
