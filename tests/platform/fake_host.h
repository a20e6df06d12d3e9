// A host for platform tests: a manual clock, keys typed from a list, and a record of what it saw.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vellumar {

class FakeHost : public Host {
 public:
  FakeHost() = default;
  // Words typed one at a time, each when the program blocks for a key.
  explicit FakeHost(std::vector<std::uint16_t> typed) : typed_(typed.begin(), typed.end()) {}

  void Attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
  }
  std::uint64_t NowMs() override { return now_ms_; }
  // Nothing left to type ends the run, as a finished key script does.
  void WaitForKey() override {
    if (typed_.empty()) throw HostStop{HostStop::Kind::kQuiet};
    keys_->Push(KeyCode(typed_.front()));
    typed_.pop_front();
  }
  void SleepUntil(std::uint64_t deadline_ms) override { now_ms_ = std::max(now_ms_, deadline_ms); }
  void Poll() override { ++polls_; }
  void ToneOn(std::uint32_t hz) override { tones_.push_back(hz); }
  void ToneOff() override { tones_.push_back(0); }
  void ConsoleLine(std::string_view cp866_line) override { console_.emplace_back(cp866_line); }
  void ConsoleClear() override { console_.clear(); }
  void ConsoleColour(std::uint8_t colour) override { console_colour_ = colour; }
  void GraphicsMode(bool on) override { graphics_mode_calls_.push_back(on); }

  [[nodiscard]] const std::vector<std::string>& console() const { return console_; }
  [[nodiscard]] const std::vector<bool>& graphics_mode_calls() const {
    return graphics_mode_calls_;
  }
  [[nodiscard]] const std::vector<std::uint32_t>& tones() const { return tones_; }
  [[nodiscard]] std::uint8_t console_colour() const { return console_colour_; }
  [[nodiscard]] int polls() const { return polls_; }
  [[nodiscard]] std::size_t left_to_type() const { return typed_.size(); }

 private:
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::deque<std::uint16_t> typed_;
  std::uint64_t now_ms_ = 0;
  int polls_ = 0;
  std::vector<std::uint32_t> tones_;
  std::vector<std::string> console_;
  std::uint8_t console_colour_ = 7;
  std::vector<bool> graphics_mode_calls_;
};

}  // namespace vellumar
