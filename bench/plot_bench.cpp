// Benchmarks of one whole graph drawn at once, for a wave and for a function with poles.
#include <benchmark/benchmark.h>

#include <memory>

#include "plot/plot_test_support.h"
#include "plot/plotter.h"

namespace vellumar {
namespace {

void PlotOnce(benchmark::State& bench_state, FunctionKind kind) {
  auto session = std::make_unique<plot_test::Session>();
  const StoredReal a = StoredReal::Round(1);
  const StoredReal b = StoredReal::Round(1);
  const StoredReal c = StoredReal::Round(0);
  for (auto _ : bench_state) {
    PlotFunction(session->platform, session->state, kind, a, b, c, 12, false);
    benchmark::ClobberMemory();
  }
}

void BM_PlotFunctionSin(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kSin);
}
void BM_PlotFunctionTg(benchmark::State& state) {
  PlotOnce(state, FunctionKind::kTg);
}

BENCHMARK(BM_PlotFunctionSin)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_PlotFunctionTg)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace
}  // namespace vellumar
