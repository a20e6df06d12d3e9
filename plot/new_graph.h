// The new-graph command and the demo.
#pragma once

#include <string_view>

#include "app/program_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace vellumar {

inline constexpr Cp866String kDemoHint{u8" Для выхода из ~Демо~ нажмите любую клавишу"};

void NewGraph(Platform& platform, ProgramState& state);
void ApplyFunctionText(Platform& platform, ProgramState& state, std::string_view text);
void RunDemo(Platform& platform, ProgramState& state);

}  // namespace vellumar
