// The browser host: the calls into the page's script and the waits that give the thread back to it.
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.h"

// The page's side lives in vellumar_host.js as the global VellumarHost.
// clang-format off
EM_JS(int, JsTakeKey, (), { return VellumarHost.takeKey(); });
EM_JS(void, JsPresent, (const unsigned char* pixels, int count), {
  VellumarHost.present(HEAPU8.subarray(pixels, pixels + count));
});
EM_JS(void, JsConsoleLine, (const char* utf8), { VellumarHost.consoleLine(UTF8ToString(utf8)); });
EM_JS(void, JsConsoleClear, (), { VellumarHost.consoleClear(); });
EM_JS(void, JsConsoleColour, (int colour), { VellumarHost.consoleColour(colour); });
EM_JS(void, JsErrorLine, (const char* utf8), { VellumarHost.errorLine(UTF8ToString(utf8)); });
EM_JS(void, JsTone, (int hz), { VellumarHost.tone(hz); });
EM_JS(void, JsGraphicsMode, (int on), { VellumarHost.graphicsMode(!!on); });
EM_JS(void, JsBlocked, (int blocked), { VellumarHost.blocked(!!blocked); });
EM_JS(void, JsOfferFile, (const char* name, const unsigned char* bytes, int size), {
  VellumarHost.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, JsEnded, (int status), { VellumarHost.ended(status); });
// clang-format on

namespace vellumar {

namespace {

// How long the page may go without the thread: one display frame.
constexpr double kFrameMs = 16.0;
// How often a key wait looks at the page's queue again.
constexpr double kKeyWaitStepMs = 10.0;
// The folders of the in-memory file system that hold devices and process entries, not files.
const std::vector<std::string> kFoldersNotWatched = {"dev", "proc"};

}  // namespace

WebHost::WebHost(std::filesystem::path work_dir)
    : start_ms_(emscripten_get_now()), written_files_(std::move(work_dir), kFoldersNotWatched) {
  last_yield_ms_ = start_ms_;
}

void WebHost::Attach(const Screen& screen, KeyQueue& keys) {
  screen_ = &screen;
  keys_ = &keys;
}

double WebHost::RealMs() const {
  return emscripten_get_now() - start_ms_;
}

std::uint64_t WebHost::NowMs() {
  KeepScreen(true);
  const double program_ms = std::max(0.0, pacer_.ProgramMs(RealMs()));
  last_now_ms_ = std::max(last_now_ms_, static_cast<std::uint64_t>(program_ms));
  return last_now_ms_;
}

void WebHost::DrainTypedKeys() {
  // A full queue drops the word, as the BIOS does with keys typed beyond its fifteen.
  for (int word = JsTakeKey(); word >= 0; word = JsTakeKey()) {
    keys_->Push(KeyCode(static_cast<std::uint16_t>(word)));
  }
}

void WebHost::KeepScreen(bool busy) {
  if (screen_ == nullptr || screen_->generation() == kept_screen_.generation()) return;
  // While the program draws and pauses, a copy per call would cost more than the drawing; a
  // copy once a display frame is as fresh as what the page shows.
  const double now = RealMs();
  if (busy && now - last_keep_ms_ < kFrameMs) return;
  kept_screen_ = *screen_;
  last_keep_ms_ = now;
}

bool WebHost::ScreenChanged() const {
  const Screen& latest = screen_ != nullptr ? *screen_ : kept_screen_;
  return presented_generation_ != latest.generation();
}

void WebHost::Present() {
  KeepScreen();
  if (!ScreenChanged()) return;
  JsPresent(kept_screen_.pixels().data(), static_cast<int>(kept_screen_.pixels().size()));
  presented_generation_ = kept_screen_.generation();
  last_present_ms_ = RealMs();
}

void WebHost::Yield(double ms) {
  emscripten_sleep(static_cast<unsigned>(std::ceil(std::max(0.0, ms))));
  last_yield_ms_ = emscripten_get_now();
}

void WebHost::YieldIfDue() {
  if (emscripten_get_now() - last_yield_ms_ < kFrameMs) return;
  Present();
  Yield(0);
  DrainTypedKeys();
}

void WebHost::WaitForKey() {
  KeepScreen();
  OfferWrittenFiles();
  Present();
  DrainTypedKeys();
  if (keys_->empty()) {
    JsBlocked(1);
    while (keys_->empty()) {
      Yield(kKeyWaitStepMs);
      DrainTypedKeys();
    }
    JsBlocked(0);
  }
  // Time spent waiting for the user owes nothing to the pauses that follow.
  pacer_.Forgive();
}

void WebHost::SleepUntil(std::uint64_t deadline_ms) {
  KeepScreen(true);
  const auto deadline = static_cast<double>(deadline_ms);
  for (;;) {
    DrainTypedKeys();
    const double now = RealMs();
    if (ScreenChanged() && now - last_present_ms_ >= kFrameMs) Present();
    const double remaining = pacer_.RemainingMs(deadline, now);
    if (remaining <= 0) break;
    // Wake for the next frame when there is a picture to show before the pause is over.
    const double step = ScreenChanged()
                            ? std::min(remaining, std::max(0.0, last_present_ms_ + kFrameMs - now))
                            : remaining;
    Yield(step);
  }
  YieldIfDue();
  pacer_.Reached(deadline, RealMs());
}

void WebHost::Poll() {
  KeepScreen(true);
  DrainTypedKeys();
  YieldIfDue();
}

void WebHost::ToneOn(std::uint32_t hz) {
  KeepScreen();
  JsTone(static_cast<int>(std::min<std::uint32_t>(hz, 1u << 30)));
}

void WebHost::ToneOff() {
  KeepScreen();
  JsTone(0);
}

void WebHost::ConsoleLine(std::string_view cp866_line) {
  KeepScreen();
  JsConsoleLine(Cp866ToUtf8(cp866_line).c_str());
}

void WebHost::ConsoleClear() {
  KeepScreen();
  JsConsoleClear();
}

void WebHost::ConsoleColour(std::uint8_t colour) {
  KeepScreen();
  JsConsoleColour(colour);
}

void WebHost::GraphicsMode(bool on) {
  KeepScreen();
  // The canvas keeps the last picture of graphics mode.
  if (!on) Present();
  JsGraphicsMode(on ? 1 : 0);
}

void WebHost::ReportFailure(std::string_view line) {
  JsErrorLine(std::string(line).c_str());
}

void WebHost::RunEnded(Screen& screen) {
  // The last picture is exact even when a failure nobody handled ended the run mid-drawing.
  kept_screen_ = std::move(screen);
  screen_ = nullptr;
  keys_ = nullptr;
}

void WebHost::Finish(int exit_status) {
  // The program's screen and queue are gone by now: only the kept picture is shown.
  screen_ = nullptr;
  keys_ = nullptr;
  OfferWrittenFiles();
  Present();
  JsEnded(exit_status);
}

void WebHost::OfferWrittenFiles() {
  for (const auto& name : written_files_.TakeChanged()) {
    std::ifstream in(written_files_.dir() / name, std::ios::binary);
    if (!in) continue;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    // A download has a name, not a folder: a report typed as /tmp/a.txt comes as a.txt.
    const std::string download = std::filesystem::path(name).filename().string();
    JsOfferFile(download.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
}

}  // namespace vellumar
