// A small host and session for drawing tests of the plotter: virtual clock, keys on a timeline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/program_state.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace vellumar::plot_test {

// Thrown when the program blocks for a key that will never come.
struct NoMoreKeys {};

class FakeHost : public Host {
 public:
  void Attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
  }
  std::uint64_t NowMs() override { return now_ms_; }
  void WaitForKey() override {
    if (on_wait) on_wait();
    if (timeline_.empty()) throw NoMoreKeys{};
    now_ms_ = std::max(now_ms_, timeline_.begin()->first);
    Deliver();
  }
  void SleepUntil(std::uint64_t deadline_ms) override {
    if (on_sleep) on_sleep(deadline_ms - now_ms_);
    now_ms_ = std::max(now_ms_, deadline_ms);
    Deliver();
  }
  void Poll() override { Deliver(); }
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  void ConsoleLine(std::string_view) override {}
  void ConsoleClear() override {}
  void ConsoleColour(std::uint8_t) override {}
  void GraphicsMode(bool) override {}

  // The key arrives in the queue once the clock has reached `at_ms`.
  void TypeAt(std::uint64_t at_ms, KeyCode key) { timeline_.emplace(at_ms, key); }
  // Called with the length of every sleep before it starts.
  std::function<void(std::uint64_t)> on_sleep;
  // Called whenever the program blocks for a key.
  std::function<void()> on_wait;

 private:
  void Deliver() {
    while (!timeline_.empty() && timeline_.begin()->first <= now_ms_) {
      keys_->Push(timeline_.begin()->second);
      timeline_.erase(timeline_.begin());
    }
  }
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::uint64_t now_ms_ = 0;
  std::multimap<std::uint64_t, KeyCode> timeline_;
};

// A glyph pattern for every code, so that texts drawn with the font leave ink to look for.
inline BitmapFont MakeTestFont() {
  BitmapFont font;
  font.height = 16;
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 16; ++row) {
      font.glyphs[code * 16 + row] = static_cast<std::uint8_t>((code * 37 + row * 11) | 0x81);
    }
  }
  return font;
}

// A platform in graphics mode with a fixed seed, and the program's records with a test font.
struct Session {
  explicit Session(std::uint32_t seed = 1) : platform(host, PlatformOptions{seed, {}, {}}) {
    platform.Randomize();
    platform.graphics().InitGraph();
    platform.graphics().GetFillPattern(state.startup_fill_pattern);
    state.font = MakeTestFont();
  }
  FakeHost host;
  Platform platform;
  ProgramState state;

  [[nodiscard]] const Screen& screen() { return platform.screen(); }
};

// The rows of column x that hold `colour`, top first.
inline std::vector<std::int32_t> RowsOfColour(const Screen& screen, std::int32_t x, Colour colour) {
  std::vector<std::int32_t> rows;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    if (screen.At(x, y) == colour) rows.push_back(y);
  }
  return rows;
}

}  // namespace vellumar::plot_test
