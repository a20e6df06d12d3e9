// The window's own drawing cost on SDL's dummy video driver (no display to send to): a whole
// picture and one demo step, at 1024x768 in fit (a 1366x768 screen) and at 2x.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "hosts/sdl/sdl_window.h"
#include "platform/screen.h"

namespace vellumar {
namespace {

struct WindowBench {
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
  std::unique_ptr<SdlWindow> window;
  bool ok = false;
  WindowBench(ScaleMode mode, int w, int h) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = std::make_unique<SdlWindow>(mode);
    SDL_SetWindowSize(window->handle(), w, h);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) screen->Plot(x, y, static_cast<Colour>((x ^ y) & 15));
    }
    window->Show(*screen, true);
    ok = true;
  }
  ~WindowBench() {
    window.reset();
    SDL_Quit();
  }
};

// Every row changed: the worst frame (a new screen after a window closes, or a resize).
void BM_WindowWholePicture(benchmark::State& state, ScaleMode mode, int w, int h) {
  WindowBench b(mode, w, h);
  if (!b.ok) {
    state.SkipWithError("no SDL dummy video driver");
    return;
  }
  Colour shift = 0;
  for (auto _ : state) {
    b.screen->FillRect(kScreenRect, kSolidPattern, shift, 0);
    shift = static_cast<Colour>((shift + 1) & 15);
    b.window->Show(*b.screen, false);
  }
}
BENCHMARK_CAPTURE(BM_WindowWholePicture, fit_1024x768, ScaleMode{ScaleKind::kFit, 0}, 1024, 768);
BENCHMARK_CAPTURE(BM_WindowWholePicture, integer_2x, ScaleMode{ScaleKind::kInteger, 0}, 1280, 960);

// One frame of an animated demo graph: eight new points, 2 ms apart, within a 60 Hz frame.
void BM_WindowDemoStep(benchmark::State& state, ScaleMode mode, int w, int h) {
  WindowBench b(mode, w, h);
  if (!b.ok) {
    state.SkipWithError("no SDL dummy video driver");
    return;
  }
  int x = 5;
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i, ++x) {
      if (x >= 635) x = 5;
      b.screen->DrawLine({x, 240 + (x * 7) % 200 - 100}, {x + 1, 240 + ((x + 1) * 7) % 200 - 100},
                         14);
    }
    b.window->Show(*b.screen, false);
  }
}
BENCHMARK_CAPTURE(BM_WindowDemoStep, fit_1024x768, ScaleMode{ScaleKind::kFit, 0}, 1024, 768);
BENCHMARK_CAPTURE(BM_WindowDemoStep, integer_2x, ScaleMode{ScaleKind::kInteger, 0}, 1280, 960);

}  // namespace
}  // namespace vellumar
