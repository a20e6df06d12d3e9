// Costs of the graphics operations the program leans on: far-off lines, big bars, screen saves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/fake_host.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/screen.h"

namespace vellumar {
namespace {

struct Bench {
  FakeHost host;
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
  Graphics graphics{*screen, host};
  Heap heap;
  Bench() { graphics.InitGraph(); }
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

// What every modal window does: save the rectangle under it, then put it back.
void BM_SaveAndRestoreTheWindowRectangle(benchmark::State& state) {
  Bench b;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) b.screen->Plot(x, y, (x ^ y) & 0x0F);
  }
  for (auto _ : state) {
    HeapBlock image = b.heap.Allocate(Graphics::ImageSize(75, 110, 565, 370));
    b.graphics.GetImage(75, 110, 565, 370, image);
    b.graphics.PutImage(75, 110, image);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_SaveAndRestoreTheWindowRectangle);

}  // namespace
}  // namespace vellumar
