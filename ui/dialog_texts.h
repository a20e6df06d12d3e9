// The fixed texts of the dialogs: titles, status lines and button captions.
#pragma once

#include "platform/cp866.h"

namespace vellumar {

inline constexpr Cp866String kContinueStatus{u8" Нажмите ~Enter~ для продолжения"};
inline constexpr Cp866String kAboutTitle{u8"Quillmere"};
inline constexpr Cp866String kAboutEdition{u8"Special Edition"};
inline constexpr Cp866String kConfirmTitle{u8"Подтверждение"};
inline constexpr Cp866String kConfirmStatus{
    u8" Для подтверждения нажмите ~Enter~, для отмены действия нажмите ~Esc~"};
inline constexpr Cp866String kInputStatus{u8" Введите необходимые данные и нажмите ~Enter~"};
inline constexpr Cp866String kOkCaption{u8"OK"};
inline constexpr Cp866String kYesCaption{u8"Да"};
inline constexpr Cp866String kNoCaption{u8"Нет"};

// What is said, not drawn, as a dialog is used: the screen shows these by its pictures alone.
inline constexpr Cp866String kSelectedNote{u8"Выбрано: "};
inline constexpr Cp866String kFieldClearedNote{u8"Поле ввода очищено"};
inline constexpr Cp866String kEchoLimitNote{
    u8"В поле видны только первые 28 символов, остальные вводятся без показа"};

}  // namespace vellumar
