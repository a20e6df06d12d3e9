// The one host of the in-process tests: a clock that moves only when the program sleeps or waits,
// keys typed one at a time or at set times, and a record of what the program asked of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/key_code.h"
#include "platform/key_queue.h"
#include "platform/screen.h"

namespace vellumar::test_support {

class FakeHost : public Host {
 public:
  FakeHost() = default;
  // Keys typed one at a time, each when the program blocks for a key on an empty queue, so that
  // equal keys in a row are read one by one.
  explicit FakeHost(std::vector<KeyCode> typed) : typed_(std::move(typed)) {}
  explicit FakeHost(const std::vector<std::uint16_t>& words) {
    for (const std::uint16_t word : words) typed_.emplace_back(word);
  }

  // More keys typed one at a time, after those given before.
  void Type(const std::vector<KeyCode>& keys) {
    typed_.insert(typed_.end(), keys.begin(), keys.end());
  }
  // The key arrives in the queue once the clock has reached `at_ms`, even while the program is
  // busy; a wait with nothing typed moves the clock on to the next such key.
  void TypeAt(std::uint64_t at_ms, KeyCode key) { timeline_.emplace(at_ms, key); }

  // Called whenever the program blocks for a key, before a key is handed out.
  std::function<void()> on_wait;
  // Called with the length of every sleep before it starts.
  std::function<void(std::uint64_t)> on_sleep;

  void Attach(const Screen& /*screen*/, KeyQueue& keys) override { keys_ = &keys; }
  std::uint64_t NowMs() override { return now_ms_; }
  // Nothing left to type ends the run quietly, as a finished key script does.
  void WaitForKey() override {
    if (on_wait) on_wait();
    if (next_ < typed_.size()) {
      keys_->Push(typed_[next_++]);
      return;
    }
    if (timeline_.empty()) throw HostStop{HostStop::Kind::kQuiet};
    now_ms_ = std::max(now_ms_, timeline_.begin()->first);
    Deliver();
  }
  void SleepUntil(std::uint64_t deadline_ms) override {
    if (on_sleep) on_sleep(deadline_ms > now_ms_ ? deadline_ms - now_ms_ : 0);
    now_ms_ = std::max(now_ms_, deadline_ms);
    Deliver();
  }
  void Poll() override {
    ++polls_;
    Deliver();
  }
  void ToneOn(std::uint32_t hz) override { tones_.push_back(hz); }
  void ToneOff() override { tones_.push_back(0); }
  void ConsoleLine(std::string_view cp866_line) override { console_.emplace_back(cp866_line); }
  void ConsoleClear() override { console_.clear(); }
  void ConsoleColour(std::uint8_t colour) override { console_colour_ = colour; }
  void GraphicsMode(bool on) override { graphics_mode_calls_.push_back(on); }

  // The console's lines since it was last cleared.
  [[nodiscard]] const std::vector<std::string>& console() const { return console_; }
  [[nodiscard]] std::uint8_t console_colour() const { return console_colour_; }
  [[nodiscard]] const std::vector<bool>& graphics_mode_calls() const {
    return graphics_mode_calls_;
  }
  // Every tone started, in hertz, and a 0 for every stop.
  [[nodiscard]] const std::vector<std::uint32_t>& tones() const { return tones_; }
  [[nodiscard]] int polls() const { return polls_; }
  // How many of the keys typed one at a time were handed out, and how many are left.
  [[nodiscard]] std::size_t keys_given() const { return next_; }
  [[nodiscard]] std::size_t left_to_type() const { return typed_.size() - next_; }

 private:
  void Deliver() {
    while (!timeline_.empty() && timeline_.begin()->first <= now_ms_) {
      keys_->Push(timeline_.begin()->second);
      timeline_.erase(timeline_.begin());
    }
  }

  KeyQueue* keys_ = nullptr;
  std::vector<KeyCode> typed_;
  std::size_t next_ = 0;
  std::multimap<std::uint64_t, KeyCode> timeline_;
  std::uint64_t now_ms_ = 0;
  int polls_ = 0;
  std::vector<std::uint32_t> tones_;
  std::vector<std::string> console_;
  std::uint8_t console_colour_ = 7;
  std::vector<bool> graphics_mode_calls_;
};

}  // namespace vellumar::test_support
