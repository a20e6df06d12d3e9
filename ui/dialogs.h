// The four modal dialogs: message, about box, confirmation and one-line input.
#pragma once

#include <string_view>

#include "app/program_state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace vellumar {

void ShowMessage(Platform& platform, ProgramState& state, std::string_view title,
                 std::string_view text);
void ShowAbout(Platform& platform, ProgramState& state);
// True for "Да", false for "Нет".
bool Confirm(Platform& platform, ProgramState& state, std::string_view question);
// The typed bytes, at most 255, exactly as typed; possibly empty.
Text InputLine(Platform& platform, ProgramState& state, std::string_view title);

}  // namespace vellumar
