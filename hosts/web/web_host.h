// The browser host: the page's canvas, console, speaker and keys, with waits that block through
// Asyncify.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "hosts/web/delay_pacer.h"
#include "hosts/web/file_watch.h"
#include "platform/host.h"
#include "platform/screen.h"

namespace vellumar {

// The program runs on the page's one thread. Every wait sleeps with emscripten_sleep, which hands
// the thread back to the browser until a timer wakes the program where it stopped; that is when
// the page draws the canvas and delivers key events, which its script keeps in a queue that this
// host drains into the KeyQueue.
class WebHost final : public Host {
 public:
  // Files the program writes under `work_dir` (its current directory, the file system's root)
  // are offered as downloads.
  explicit WebHost(std::filesystem::path work_dir);

  void Attach(const Screen& screen, KeyQueue& keys) override;
  std::uint64_t NowMs() override;
  void WaitForKey() override;
  void SleepUntil(std::uint64_t deadline_ms) override;
  void Poll() override;
  void ToneOn(std::uint32_t hz) override;
  void ToneOff() override;
  void ConsoleLine(std::string_view cp866_line) override;
  void ConsoleClear() override;
  void ConsoleColour(std::uint8_t colour) override;
  void GraphicsMode(bool on) override;
  void RunEnded(Screen& screen) override;

  // The run-time system's report of a failure that ended the program, on the page's console.
  void ReportFailure(std::string_view line);
  // The program has ended with `exit_status`: last files out, the final picture shown, the page
  // told.
  void Finish(int exit_status);

 private:
  [[nodiscard]] double RealMs() const;
  // Every call from the program starts here: the host keeps its own copy of the screen as it
  // stands, because the program's screen is gone once the program has ended, and its last
  // picture is still to be shown then. `busy` calls (the clock, pauses, polls) keep one at most
  // once a display frame.
  void KeepScreen(bool busy = false);
  void DrainTypedKeys();
  [[nodiscard]] bool ScreenChanged() const;
  void Present();
  // Hands the thread to the browser for `ms` milliseconds (0: just let it run its queued work).
  void Yield(double ms);
  // Gives the page a frame when the program has kept the thread for one: busy loops stay
  // responsive and animations are shown.
  void YieldIfDue();
  void OfferWrittenFiles();

  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  Screen kept_screen_;
  double start_ms_ = 0;
  double last_present_ms_ = 0;
  double last_keep_ms_ = 0;
  double last_yield_ms_ = 0;
  std::optional<std::uint64_t> presented_generation_;
  std::uint64_t last_now_ms_ = 0;
  DelayPacer pacer_;
  FileWatch written_files_;
};

}  // namespace vellumar
