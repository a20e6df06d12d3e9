// The bytes of a screen's PNG file, for writing and for measuring the encoder alone.
#pragma once

#include <string>

#include "platform/screen.h"

namespace vellumar {

// The whole PNG file of the screen: 4-bit palette-indexed, entries 0..15 the standard colours.
[[nodiscard]] std::string ScreenPngBytes(const Screen& screen);

}  // namespace vellumar
