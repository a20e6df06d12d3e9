// The desktop window: the renderer, the screen's texture and the letterboxed placement.
#include "hosts/sdl/sdl_window.h"

#include <algorithm>
#include <string>

#include "hosts/sdl/window_icon.h"

namespace vellumar {

namespace {

constexpr const char* kWindowTitle = "Vellumar";
constexpr int kPreferredScale = 2;
constexpr int kFallbackRefreshHz = 60;

}  // namespace

SDL_Rect ScreenPlacement(int output_w, int output_h) {
  const int scale = std::min(output_w / kScreenWidth, output_h / kScreenHeight);
  int w = kScreenWidth * scale;
  int h = kScreenHeight * scale;
  if (scale < 1) {
    // Too small for the screen at its own size: shrink it, keeping its shape.
    w = std::min(output_w, output_h * kScreenWidth / kScreenHeight);
    h = w * kScreenHeight / kScreenWidth;
  }
  return SDL_Rect{(output_w - w) / 2, (output_h - h) / 2, w, h};
}

int InitialScale(int usable_w, int usable_h) {
  const int fits = std::min(usable_w / kScreenWidth, usable_h / kScreenHeight);
  return std::clamp(fits, 1, kPreferredScale);
}

SdlWindow::SdlWindow() {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
  const int scale = InitialScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
  SetWindowIcon(window_);
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  // No vsync: presenting must never hold up the program's own timing.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    throw WindowError("cannot draw in the window: " + why);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    throw WindowError("cannot draw in the window: " + why);
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
}

SdlWindow::~SdlWindow() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::Show(const Screen& screen) {
  const auto& pixels = screen.pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) argb_[i] = kWindowPalette[pixels[i] & 0x0F];
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), kScreenWidth * sizeof(std::uint32_t));
  int output_w = 0;
  int output_h = 0;
  SDL_GetRendererOutputSize(renderer_, &output_w, &output_h);
  const SDL_Rect placement = ScreenPlacement(output_w, output_h);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &placement);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int SdlWindow::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return kFallbackRefreshHz;
  }
  return mode.refresh_rate;
}

}  // namespace vellumar
