// The one slot for the screen rectangle under an open modal window.
#pragma once

#include <cstddef>

#include "platform/heap.h"
#include "platform/screen.h"

namespace vellumar {

// The rectangle every modal window saves: exactly the help and analysis windows.
inline constexpr Rect kScreenSaveRect = Rect::FromCorners(75, 110, 565, 370);

struct ScreenSave {
  HeapBlock image;  // empty while the slot is empty
  std::size_t size = 0;
};

}  // namespace vellumar
