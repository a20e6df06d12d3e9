// Headless sessions in process: a whole run from the loading lines to the farewell, and a PNG.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "shell/install_paths.h"
#include "shell/screen_png.h"

namespace vellumar {
namespace {

HeadlessOptions QuitAtOnce() {
  HeadlessOptions options;
  options.script = "Enter F10";
  options.platform.seed = 1;
  // The font sits beside the benchmark executable in the build tree.
  options.platform.data_dirs = DefaultDataDirs();
  return options;
}

void BM_SessionStartToQuit(benchmark::State& state) {
  const HeadlessOptions options = QuitAtOnce();
  for (auto _ : state) {
    const HeadlessResult result = RunHeadlessSession(options);
    benchmark::DoNotOptimize(result.exit_status);
  }
}
BENCHMARK(BM_SessionStartToQuit)->Unit(benchmark::kMillisecond);

void BM_SessionWithAGraph(benchmark::State& state) {
  HeadlessOptions options = QuitAtOnce();
  options.script = "Enter F2 \"2sin(3x+1)\" Enter F10";
  for (auto _ : state) {
    const HeadlessResult result = RunHeadlessSession(options);
    benchmark::DoNotOptimize(result.exit_status);
  }
}
BENCHMARK(BM_SessionWithAGraph)->Unit(benchmark::kMillisecond);

void BM_WriteScreenPng(benchmark::State& state) {
  HeadlessOptions options = QuitAtOnce();
  options.script = "Enter F2 \"2sin(3x+1)\" Enter";
  const HeadlessResult result = RunHeadlessSession(options);
  const auto path = std::filesystem::temp_directory_path() / "vellumar-bench-screen.png";
  for (auto _ : state) benchmark::DoNotOptimize(WriteScreenPng(result.screen, path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteScreenPng)->Unit(benchmark::kMillisecond);

// The same screen's PNG bytes made in memory: the encoder alone, without the file and its fsync.
void BM_EncodeScreenPng(benchmark::State& state) {
  HeadlessOptions options = QuitAtOnce();
  options.script = "Enter F2 \"2sin(3x+1)\" Enter";
  const HeadlessResult result = RunHeadlessSession(options);
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string png = ScreenPngBytes(result.screen);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeScreenPng)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vellumar
