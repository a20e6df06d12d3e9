// The window's icon: the program's icon built into the window module, so it needs no file.
#include "hosts/sdl/window_icon.h"

#include "hosts/sdl/sdl_window.h"

namespace vellumar {

void SetWindowIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kWindowIconSize, kWindowIconSize, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  auto* rows = static_cast<std::uint8_t*>(icon->pixels);
  for (int y = 0; y < kWindowIconSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows + y * icon->pitch);
    for (int x = 0; x < kWindowIconSize; ++x) {
      const std::uint8_t index = kWindowIconPixels[y * kWindowIconSize + x];
      row[x] = index < kStandardPalette.size() ? kStandardPalette[index].Argb() : 0;
    }
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace vellumar
