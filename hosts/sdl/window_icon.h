// The window's icon: the program's icon built into the window module, so it needs no file.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace vellumar {

inline constexpr int kWindowIconSize = 64;
// Palette indices of the standard 16 colours, row by row; kWindowIconClear is transparent.
inline constexpr std::uint8_t kWindowIconClear = 16;
extern const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize> kWindowIconPixels;

// Gives the window the program's icon; a window that cannot take one keeps the system's.
void SetWindowIcon(SDL_Window* window);

}  // namespace vellumar
