// The desktop window: the 640x480 screen shown in crisp whole-number scaling, letterboxed.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/screen.h"

namespace vellumar {

// No window could be opened; the message says why.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The standard 16-colour palette as the window shows it, 0xAARRGGBB.
inline constexpr std::array<std::uint32_t, 16> kWindowPalette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// Where the screen goes in an output of `output_w` x `output_h` pixels: the largest whole
// multiple of 640x480 that fits, centred; a smaller output gets the screen shrunk to fit.
[[nodiscard]] SDL_Rect ScreenPlacement(int output_w, int output_h);

// The whole factor the window opens with: 2 where the usable display area allows it, else 1.
[[nodiscard]] int InitialScale(int usable_w, int usable_h);

class SdlWindow {
 public:
  // Needs SDL's video subsystem; throws WindowError when the window cannot be made.
  SdlWindow();
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Puts the screen in the window now.
  void Show(const Screen& screen);
  void ToggleFullscreen();
  // The display's refresh rate, for pacing the frames of an animation.
  [[nodiscard]] int refresh_hz() const;
  [[nodiscard]] SDL_Window* handle() const { return window_; }
  [[nodiscard]] SDL_Renderer* renderer() const { return renderer_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::array<std::uint32_t, kScreenWidth * kScreenHeight> argb_{};
};

}  // namespace vellumar
