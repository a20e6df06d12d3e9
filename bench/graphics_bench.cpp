// Costs of the graphics operations the program leans on: far-off lines, big bars, screen saves,
// glyphs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "hosts/headless/headless_host.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/screen.h"
#include "shell/install_paths.h"
#include "shell/screen_png.h"
#include "support/fake_host.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"

namespace vellumar {
namespace {

using test_support::FakeHost;

struct Bench {
  FakeHost host;
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
  Graphics graphics{*screen, host};
  Heap heap;
  Bench() { graphics.InitGraph(); }
  // Every pixel a different neighbour, so that no group of eight is uniform.
  void Scatter() {
    for (std::int32_t y = 0; y < kScreenHeight; ++y) {
      for (std::int32_t x = 0; x < kScreenWidth; ++x) screen->Plot(x, y, (x ^ y) & 0x0F);
    }
  }
};

// A steep graph segment from a row a billion pixels above the screen: only the visible rows
// should cost anything.
void BM_LineFromABillionPixelsAway(benchmark::State& state) {
  Bench b;
  std::int32_t column = 0;
  for (auto _ : state) {
    b.graphics.MoveTo(column, -1'000'000'000);
    b.graphics.LineTo(column + 1, 300);
    column = (column + 1) % 600;
  }
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_LineFromABillionPixelsAway);

void BM_LineAcrossThe32BitPlane(benchmark::State& state) {
  Bench b;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (auto _ : state) b.graphics.Line(kMin, kMin / 3, kMax, kMax / 3 + 400);
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_LineAcrossThe32BitPlane);

// For comparison: a line of the same visible length lying wholly on the screen.
void BM_LineOnTheScreen(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.graphics.Line(0, 0, 1, 300);
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_LineOnTheScreen);

// The screen clear and every big bar: one solid fill of the whole screen (target: under 30 us).
void BM_FullScreenBar(benchmark::State& state) {
  Bench b;
  Colour colour = 0;
  for (auto _ : state) {
    b.graphics.SetFillStyle(1, colour = (colour + 1) & 0x0F);
    b.graphics.Bar(0, 0, 639, 479);
  }
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_FullScreenBar);

void BM_FullScreenPatternBar(benchmark::State& state) {
  Bench b;
  const FillPattern pattern = {0x80, 0x41, 0x22, 0x14, 0x08, 0xF0, 0x0F, 0xAA};
  Colour colour = 0;
  for (auto _ : state) {
    b.graphics.SetFillPattern(pattern, colour = (colour + 1) & 0x0F);
    b.graphics.Bar(0, 0, 639, 479);
  }
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_FullScreenPatternBar);

// What every modal window does: save the rectangle under it, then put it back.
void BM_SaveAndRestoreTheWindowRectangle(benchmark::State& state) {
  Bench b;
  b.Scatter();
  for (auto _ : state) {
    HeapBlock image = b.heap.Allocate(Graphics::ImageSize(75, 110, 565, 370));
    b.graphics.GetImage(75, 110, 565, 370, image);
    b.graphics.PutImage(75, 110, image);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_SaveAndRestoreTheWindowRectangle);

// The whole screen captured and put back (target: under 100 us together), and each half.
void BM_CaptureAndRestoreTheWholeScreen(benchmark::State& state) {
  Bench b;
  b.Scatter();
  HeapBlock image = b.heap.Allocate(Graphics::ImageSize(0, 0, 639, 479));
  for (auto _ : state) {
    b.graphics.GetImage(0, 0, 639, 479, image);
    b.graphics.PutImage(0, 0, image);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_CaptureAndRestoreTheWholeScreen);

void BM_CaptureTheWholeScreen(benchmark::State& state) {
  Bench b;
  b.Scatter();
  HeapBlock image = b.heap.Allocate(Graphics::ImageSize(0, 0, 639, 479));
  for (auto _ : state) {
    b.graphics.GetImage(0, 0, 639, 479, image);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_CaptureTheWholeScreen);

// Restores onto a screen that differs, so every row is written.
void BM_RestoreTheWholeScreen(benchmark::State& state) {
  Bench b;
  b.Scatter();
  HeapBlock image = b.heap.Allocate(Graphics::ImageSize(0, 0, 639, 479));
  b.graphics.GetImage(0, 0, 639, 479, image);
  Colour colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.screen->FillRect(kScreenRect, kSolidPattern, colour = (colour + 1) & 0x0F, kBlack);
    state.ResumeTiming();
    b.graphics.PutImage(0, 0, image);
  }
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_RestoreTheWholeScreen);

// The main menu hint on the status bar: 78 glyphs of 16 rows (target: under 5 us).
void BM_DrawMainMenuHint(benchmark::State& state) {
  Bench b;
  BitmapFont font;
  for (const auto& dir : DefaultDataDirs()) {
    LoadFont(dir / "vgarus.fnt", font);
    if (font.height != 0) break;
  }
  if (font.height == 0) {
    state.SkipWithError("vgarus.fnt not found beside the benchmark");
    return;
  }
  b.screen->FillRect(Rect::FromCorners(3, 460, 637, 479), kSolidPattern, kLightGrey, kBlack);
  for (auto _ : state) DrawMarkedText(*b.screen, 4, 462, kMainMenuHint.view(), font);
  benchmark::DoNotOptimize(b.screen->pixels().data());
}
BENCHMARK(BM_DrawMainMenuHint);

}  // namespace
}  // namespace vellumar
