// The browser host: the page's canvas, console, speaker and keys, with waits that block through
// Asyncify.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "hosts/web/delay_pacer.h"
#include "hosts/web/page_picture.h"
#include "platform/host.h"
#include "platform/screen.h"

namespace vellumar {

// The program runs on the page's one thread. Every wait sleeps with emscripten_sleep, which hands
// the thread back to the browser until a timer wakes the program where it stopped; that is when
// the page draws the canvas and delivers key events, which its script keeps in a queue that this
// host drains into the KeyQueue. The page's canvas holds the last picture handed to it, so the
// host keeps no copy of the screen.
class WebHost final : public Host {
 public:
  WebHost();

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
  void PictureReady() override;
  // What the screen says goes to the page's screen-reader regions.
  void Announce(const Announcement& announcement) override;
  // A saved report is handed to the user as a download at once, under its file name.
  void FileWritten(const std::filesystem::path& path) override;
  // What the drawn key names and buttons press goes to the page, which looks up its taps there.
  void TapAreasChanged(std::span<const TapArea> areas) override;
  // The last screen goes to the page, which keeps showing it after the run.
  void RunEnded(Screen& screen) override;

  // The run-time system's report of a failure that ended the program, on the page's console.
  void ReportFailure(std::string_view line);
  // The program has ended with `exit_status`: the page is told.
  void Finish(int exit_status);

 private:
  [[nodiscard]] double RealMs() const;
  void DrainTypedKeys();
  // Hands the page the screen's texts kept since the program last let it run.
  void TellAnnouncements();
  // Lets the page draw the picture it was handed, for a few key-wait steps at most.
  void LetFrameShow();
  // Builds what the program's first file stream needs, once.
  void WarmStreams();
  void Present(const Screen& screen);
  // Hands the page the picture the program told of, when it has not had it yet.
  void PresentTold();
  // Hands the thread to the browser for `ms` milliseconds (0: just let it run its queued work).
  void Yield(double ms);
  // Gives the page a frame when the program has kept the thread for one: busy loops stay
  // responsive and animations are shown.
  void YieldIfDue();

  const Screen* screen_ = nullptr;
  // The picture as the page's canvas takes it, kept from frame to frame.
  std::unique_ptr<RgbaPixels> rgba_;
  KeyQueue* keys_ = nullptr;
  bool picture_told_ = false;  // the program told of a picture the page has not had yet
  double start_ms_ = 0;
  double last_present_ms_ = 0;
  double last_yield_ms_ = 0;
  std::uint64_t last_now_ms_ = 0;
  double last_now_exact_ms_ = 0;  // the program's clock at the reading that gave last_now_ms_
  DelayPacer pacer_;
  std::vector<Announcement> announcements_;  // said by the screen, not told to the page yet
  bool streams_warm_ = false;
};

}  // namespace vellumar
