// How long the analysis takes to build its fourteen lines.
#include <benchmark/benchmark.h>

#include "analysis/analysis_window.h"

namespace vellumar {
namespace {

// The coefficients and the text are set independently: nothing here derives one from the other, so
// a caller must pass values that agree with the text.
FunctionModel Model(FunctionKind kind, const char* a, const char* b, const char* c,
                    const char* text) {
  FunctionModel model;
  model.kind = kind;
  model.a = StoredReal::FromDecimal(a);
  model.b = StoredReal::FromDecimal(b);
  model.c = StoredReal::FromDecimal(c);
  model.text = text;
  return model;
}

// The model arrives ready-made, so converting its decimals stays outside the timed loop.
void BuildReportLinesFor(benchmark::State& state, const FunctionModel& model) {
  for (auto _ : state) {
    ReportLines lines = BuildReportLines(model);
    // Keeps the compiler from discarding a result that nothing else reads.
    benchmark::DoNotOptimize(lines);
  }
}

void BM_BuildReportLines_2Sin3XPlus1(benchmark::State& state) {
  BuildReportLinesFor(state, Model(FunctionKind::kSin, "2", "3", "1", "2SIN(3X+1)"));
}
void BM_BuildReportLines_Ctg2XMinus1(benchmark::State& state) {
  // The text leaves a factor of 1 unwritten, so a is "1", while c carries its own sign: "-1".
  BuildReportLinesFor(state, Model(FunctionKind::kCtg, "1", "2", "-1", "CTG(2X-1)"));
}

// The target is 20 microseconds per report.
BENCHMARK(BM_BuildReportLines_2Sin3XPlus1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildReportLines_Ctg2XMinus1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vellumar
