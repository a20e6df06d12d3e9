// The help window: the first lines of readme.txt.
#pragma once

#include "app/program_state.h"
#include "platform/platform.h"

namespace vellumar {

void ShowHelp(Platform& platform, ProgramState& state);

}  // namespace vellumar
