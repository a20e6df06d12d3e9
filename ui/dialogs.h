// The four modal dialogs: message, about box, confirmation and one-line input.
#pragma once

#include <string_view>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "ui/ui_state.h"

namespace vellumar {

void ShowMessage(Platform& platform, UiState& state, std::string_view title, std::string_view text);
void ShowAbout(Platform& platform, UiState& state);
// True for "Да", false for "Нет".
bool Confirm(Platform& platform, UiState& state, std::string_view question);
// The typed bytes, at most 255, exactly as typed; possibly empty.
Text InputLine(Platform& platform, UiState& state, std::string_view title);

}  // namespace vellumar
