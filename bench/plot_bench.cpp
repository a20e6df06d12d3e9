// Benchmarks of one whole graph drawn at once: waves, a function with poles, and a wave whose
// arguments reach 4 * 10^19, where the reduction of the argument works on every bit.
#include <benchmark/benchmark.h>

#include <memory>

#include "plot/plot_test_support.h"
#include "plot/plotter.h"

namespace vellumar {
namespace {

void PlotOnce(benchmark::State& bench_state, FunctionKind kind, const char* a_text = "1",
              const char* b_text = "1", const char* c_text = "0") {
  auto session = std::make_unique<plot_test::Session>();
  const StoredReal a = StoredReal::FromDecimal(a_text);
  const StoredReal b = StoredReal::FromDecimal(b_text);
  const StoredReal c = StoredReal::FromDecimal(c_text);
  for (auto _ : bench_state) {
    PlotFunction(session->platform, session->state, kind, a, b, c, 12, false);
    benchmark::ClobberMemory();
  }
}

void BM_PlotFunctionSin(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kSin);
}
// 2SIN(3X+1), the graph of the guide's first example.
void BM_PlotFunction2Sin3XPlus1(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kSin, "2", "3", "1");
}
void BM_PlotFunctionTg(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kTg);
}
// Steep lines between samples dominate here; the reduction of the huge arguments adds its share.
void BM_PlotFunctionSinHugeB(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kSin, "5", "400000000000000000");
}

BENCHMARK(BM_PlotFunctionSin)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlotFunction2Sin3XPlus1)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlotFunctionTg)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlotFunctionSinHugeB)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace
}  // namespace vellumar
