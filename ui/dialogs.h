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
// How the line takes letters: as typed, or with the Russian layout's letters read as the Latin
// letters on the same keys (for a line whose text can only ever hold Latin letters).
enum class InputLetters { kAsTyped, kLatinKeys };
// The typed bytes, at most 255, exactly as typed (or as read, see InputLetters); possibly empty.
Text InputLine(Platform& platform, UiState& state, std::string_view title,
               InputLetters letters = InputLetters::kAsTyped);

}  // namespace vellumar
