// The window's own drawing cost on SDL's dummy video driver (no display to send to): a whole
// picture and one demo step, at 1024x768 in fit (a 1366x768 screen) and at 2x; and the demo in a
// real window, run by the program through the window host.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl/speaker.h"
#include "hosts/sdl/window_host.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "shell/install_paths.h"

namespace vellumar {
namespace {

struct WindowBench {
  std::unique_ptr<Screen> screen = std::make_unique<Screen>();
  std::unique_ptr<SdlWindow> window;
  bool ok = false;
  WindowBench(ScaleMode mode, int w, int h) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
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

// A user at the window for the demo benchmark: types Enter at the about box and F5 in the main
// menu, Space once the demo has drawn the graphs wanted and F10 after it, and times every pause
// of the program. Everything else goes to the window host as it is.
class DemoUser : public Host {
 public:
  using Clock = std::chrono::steady_clock;
  // One animated graph: its wall time and the frames the window showed meanwhile.
  struct Graph {
    double ms = 0;
    std::uint64_t frames = 0;
  };

  DemoUser(WindowHost& host, const SdlWindow& window, int graphs_wanted)
      : host_(host), window_(window), graphs_wanted_(graphs_wanted) {}

  void Attach(const Screen& screen, KeyQueue& keys) override {
    keys_ = &keys;
    host_.Attach(screen, keys);
  }
  std::uint64_t NowMs() override { return last_reading_ms_ = host_.NowMs(); }
  void WaitForKey() override {
    // The about box, the main menu, and the main menu again after the demo.
    constexpr KeyCode kEnter{0x1C0D};
    constexpr KeyCode kF5{0x3F00};
    constexpr KeyCode kF10{0x4400};
    keys_->Push(waits_ == 0 ? kEnter : waits_ == 1 ? kF5 : kF10);
    ++waits_;
    host_.WaitForKey();
  }
  void SleepUntil(std::uint64_t deadline_ms) override {
    const Clock::time_point entry = Clock::now();
    const std::uint64_t frames = window_.frames_shown();
    const std::uint64_t cpu_ns = ProcessCpuNs();
    host_.SleepUntil(deadline_ms);
    NoteSleep(deadline_ms - std::min(deadline_ms, last_reading_ms_), entry, frames, cpu_ns);
  }
  void Poll() override {
    // The demo looks for a key after each graph's pause.
    constexpr KeyCode kSpace{0x3920};
    if (!stopped_ && static_cast<int>(graphs_.size()) >= graphs_wanted_) {
      keys_->Push(kSpace);
      stopped_ = true;
    }
    host_.Poll();
  }
  void ToneOn(std::uint32_t hz) override { host_.ToneOn(hz); }
  void ToneOff() override { host_.ToneOff(); }
  void ConsoleLine(std::string_view line) override { static_cast<void>(line); }
  void ConsoleClear() override { host_.ConsoleClear(); }
  void ConsoleColour(std::uint8_t colour) override { host_.ConsoleColour(colour); }
  void GraphicsMode(bool on) override { host_.GraphicsMode(on); }
  void PictureReady() override { host_.PictureReady(); }
  void KeyRead() override { host_.KeyRead(); }
  void FileWritten(const std::filesystem::path& path) override { host_.FileWritten(path); }
  void RunEnded(Screen& screen) override { host_.RunEnded(screen); }

  [[nodiscard]] const std::vector<Graph>& graphs() const { return graphs_; }
  // Processor time of the whole process (the program and the audio thread) per frame shown
  // while the graphs were drawn.
  [[nodiscard]] double CpuMsPerFrame() const {
    return frames_ == 0 ? 0 : static_cast<double>(cpu_ns_) / 1e6 / static_cast<double>(frames_);
  }
  [[nodiscard]] double FramesPerSecond() const {
    double ms = 0;
    for (const Graph& graph : graphs_) ms += graph.ms;
    return ms == 0 ? 0 : static_cast<double>(frames_) * 1000 / ms;
  }

 private:
  // An animated graph waits 2 ms after each of its points: a run of such pauses is one graph.
  static constexpr std::uint64_t kPointPauseMs = 2;
  static constexpr int kLeastPoints = 600;

  static std::uint64_t ProcessCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000 +
           static_cast<std::uint64_t>(now.tv_nsec);
  }

  void NoteSleep(std::uint64_t asked_ms, Clock::time_point entry, std::uint64_t frames,
                 std::uint64_t cpu_ns) {
    if (asked_ms <= kPointPauseMs) {
      if (points_ == 0) {
        run_start_ = entry;
        run_frames_ = frames;
        run_cpu_ns_ = cpu_ns;
      }
      ++points_;
      run_end_ = Clock::now();
      return;
    }
    if (points_ >= kLeastPoints && static_cast<int>(graphs_.size()) < graphs_wanted_) {
      const std::uint64_t shown = window_.frames_shown() - run_frames_;
      graphs_.push_back(
          {std::chrono::duration<double, std::milli>(run_end_ - run_start_).count(), shown});
      frames_ += shown;
      cpu_ns_ += ProcessCpuNs() - run_cpu_ns_;
    }
    points_ = 0;
  }

  WindowHost& host_;
  const SdlWindow& window_;
  int graphs_wanted_;
  KeyQueue* keys_ = nullptr;
  std::uint64_t last_reading_ms_ = 0;
  int waits_ = 0;
  bool stopped_ = false;
  int points_ = 0;
  Clock::time_point run_start_;
  Clock::time_point run_end_;
  std::uint64_t run_frames_ = 0;
  std::uint64_t run_cpu_ns_ = 0;
  std::vector<Graph> graphs_;
  std::uint64_t frames_ = 0;
  std::uint64_t cpu_ns_ = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The demo in a real window, on the display of DISPLAY (a virtual X server of the benchmark
// scripts) or, without one, on the dummy driver: each iteration is a session that draws five
// animated graphs. Its time is the median graph's (630 points 2 ms apart: 1260 ms and the
// drawing); the counters give the frames shown per graph, the processor time per frame shown
// and the frames per second. VELLUMAR_BENCH_SCALE takes a scale mode, VELLUMAR_BENCH_FULLSCREEN=1
// puts the window in full screen first.
void BM_DemoInWindow(benchmark::State& state) {
  constexpr int kGraphs = 5;
  const char* display = std::getenv("DISPLAY");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, display != nullptr && *display != '\0' ? "x11" : "dummy");
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  ScaleMode mode;
  if (const char* scale = std::getenv("VELLUMAR_BENCH_SCALE")) {
    const auto parsed = ParseScaleMode(scale);
    if (!parsed) {
      state.SkipWithError("VELLUMAR_BENCH_SCALE is no scale mode");
      return;
    }
    mode = *parsed;
  }
  const char* fullscreen = std::getenv("VELLUMAR_BENCH_FULLSCREEN");
  PlatformOptions options;
  options.seed = 11;
  options.data_dirs = DefaultDataDirs();
  std::vector<double> graph_ms;
  std::vector<double> frames_per_graph;
  double cpu_ms_per_frame = 0;
  double frames_per_second = 0;
  for (auto _ : state) {
    if (StartVideo() != 0) {
      state.SkipWithError((std::string("no video driver: ") + SDL_GetError()).c_str());
      return;
    }
    {
      const auto window = std::make_unique<SdlWindow>(mode);
      if (fullscreen != nullptr && std::string_view(fullscreen) == "1") window->ToggleFullscreen();
      const auto speaker = std::make_unique<Speaker>();
      const auto host = std::make_unique<WindowHost>(*window, *speaker, nullptr);
      DemoUser user(*host, *window, kGraphs);
      const RunResult result = RunVellumar(user, options);
      if (result.exit_status != 0 || static_cast<int>(user.graphs().size()) < kGraphs) {
        SDL_Quit();
        state.SkipWithError("the demo session did not run through");
        return;
      }
      std::vector<double> times;
      for (const DemoUser::Graph& graph : user.graphs()) {
        times.push_back(graph.ms);
        graph_ms.push_back(graph.ms);
        frames_per_graph.push_back(static_cast<double>(graph.frames));
      }
      cpu_ms_per_frame = user.CpuMsPerFrame();
      frames_per_second = user.FramesPerSecond();
      state.SetIterationTime(Median(times) / 1000);
    }
    SDL_Quit();
  }
  state.counters["graph_ms"] = Median(graph_ms);
  state.counters["frames_per_graph"] = Median(frames_per_graph);
  state.counters["cpu_ms_per_frame"] = cpu_ms_per_frame;
  state.counters["frames_per_s"] = frames_per_second;
}
BENCHMARK(BM_DemoInWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vellumar
