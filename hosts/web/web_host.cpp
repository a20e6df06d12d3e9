// The browser host: the calls into the page's script and the waits that give the thread back to it.
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "hosts/web/page_picture.h"
#include "platform/cp866.h"
#include "shell/message_text.h"
#include "shell/spoken_text.h"
#include "shell/translation.h"

// The page's side lives in vellumar_host.js as the global VellumarHost.
// clang-format off
EM_JS(int, JsTakeKey, (), { return VellumarHost.takeKey(); });
// The page shows the words in place, through a view it keeps while the memory stays where it is.
EM_JS(void, JsPresent, (const std::uint32_t* rgba, int bytes), {
  VellumarHost.present(HEAPU8.buffer, rgba, bytes);
});
EM_JS(void, JsConsoleLine, (const char* utf8), { VellumarHost.consoleLine(UTF8ToString(utf8)); });
EM_JS(void, JsConsoleClear, (), { VellumarHost.consoleClear(); });
EM_JS(void, JsConsoleColour, (int colour), { VellumarHost.consoleColour(colour); });
EM_JS(void, JsErrorLine, (const char* utf8), { VellumarHost.errorLine(UTF8ToString(utf8)); });
EM_JS(void, JsTone, (int hz), { VellumarHost.tone(hz); });
EM_JS(void, JsGraphicsMode, (int on), { VellumarHost.graphicsMode(!!on); });
EM_JS(void, JsBlocked, (int blocked), { VellumarHost.blocked(!!blocked); });
EM_JS(int, JsFrameDue, (), { return VellumarHost.frameDue() ? 1 : 0; });
EM_JS(void, JsOfferFile, (const char* name, const unsigned char* bytes, int size), {
  VellumarHost.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, JsEnded, (int status), { VellumarHost.ended(status); });
EM_JS(void, JsTapAreas, (const char* json), { VellumarHost.tapAreas(JSON.parse(UTF8ToString(json))); });
EM_JS(void, JsAnnounce, (const char* kind, const char* title, const char* lines, const char* spoken,
                         const char* spoken_lines), {
  VellumarHost.announce(UTF8ToString(kind), UTF8ToString(title), UTF8ToString(lines),
                        UTF8ToString(spoken), UTF8ToString(spoken_lines));
});
// clang-format on

namespace vellumar {

namespace {

// How long the page may go without the thread: one display frame.
constexpr double kFrameMs = 16.0;
// How often a key wait looks at the page's queue again.
constexpr double kKeyWaitStepMs = 10.0;
// How many of those steps a key wait gives the picture to reach the screen before it tells what
// the screen says all the same.
constexpr int kFrameWaitSteps = 10;

}  // namespace

// Kept until the program next hands the thread to the page, which cannot read its regions
// before that: reading a screen's texts in words was a third of the program's work up to its
// first line, and done at the start of the pause that follows it costs the pause's time instead
// (a pause keeps its length, counted from its deadline).
void WebHost::Announce(const Announcement& announcement) {
  announcements_.push_back(announcement);
}

// Told to the page's hidden regions as written and as read aloud, lines one to a text line, in
// the order the screen said them.
void WebHost::TellAnnouncements() {
  for (const Announcement& announcement : announcements_) {
    std::vector<std::string> spoken;
    std::string lines;
    std::string spoken_lines;
    for (std::size_t i = 0; i < announcement.lines.size(); ++i) {
      spoken.push_back(SpokenRussian(announcement.lines[i]));
      if (i > 0) {
        lines += '\n';
        spoken_lines += '\n';
      }
      lines += announcement.lines[i];
      spoken_lines += spoken.back();
    }
    const std::string kind(AnnouncementKindName(announcement.kind));
    JsAnnounce(kind.c_str(), announcement.title.c_str(), lines.c_str(),
               SpokenAnnouncement(announcement, spoken).c_str(), spoken_lines.c_str());
  }
  announcements_.clear();
}

WebHost::WebHost()
    // Left unfilled: every picture is coloured whole before the page sees it, and clearing 1.2 MB
    // at start-up was on the way to the program's first line.
    : rgba_(new RgbaPixels), start_ms_(emscripten_get_now()), last_yield_ms_(start_ms_) {}

void WebHost::Attach(const Screen& screen, KeyQueue& keys) {
  screen_ = &screen;
  keys_ = &keys;
}

double WebHost::RealMs() const {
  return emscripten_get_now() - start_ms_;
}

std::uint64_t WebHost::NowMs() {
  const double program_ms = std::max(0.0, pacer_.ProgramMs(RealMs()));
  const auto whole_ms = static_cast<std::uint64_t>(program_ms);
  if (whole_ms >= last_now_ms_) {
    last_now_ms_ = whole_ms;
    last_now_exact_ms_ = program_ms;
  }
  return last_now_ms_;
}

void WebHost::WarmStreams() {
  if (streams_warm_) return;
  streams_warm_ = true;
  // The C++ library builds its locale when the first file stream opens: the font's, just before
  // the main screen, where it was a sixth of the program's work after its last pause. The
  // program's first pause builds it instead, while the page has nothing else to do.
  const std::locale warm;
  static_cast<void>(warm);
}

void WebHost::DrainTypedKeys() {
  // A full queue drops the word, as the BIOS does with keys typed beyond its fifteen.
  for (int word = JsTakeKey(); word >= 0; word = JsTakeKey()) {
    keys_->Push(KeyCode(static_cast<std::uint16_t>(word)));
  }
}

void WebHost::PictureReady() {
  picture_told_ = true;
}

void WebHost::Present(const Screen& screen) {
  // Coloured here rather than by the page's script: the first picture comes while the page's
  // code is still cold, and a loop over every pixel there cost more than the picture.
  ScreenToRgba(screen.pixels(), *rgba_);
  JsPresent(rgba_->data(), static_cast<int>(sizeof(RgbaPixels)));
  picture_told_ = false;
  last_present_ms_ = RealMs();
}

void WebHost::PresentTold() {
  if (picture_told_ && screen_ != nullptr) Present(*screen_);
}

void WebHost::Yield(double ms) {
  emscripten_sleep(static_cast<unsigned>(std::ceil(std::max(0.0, ms))));
  last_yield_ms_ = emscripten_get_now();
}

void WebHost::YieldIfDue() {
  if (emscripten_get_now() - last_yield_ms_ < kFrameMs) return;
  PresentTold();
  TellAnnouncements();
  Yield(0);
  DrainTypedKeys();
}

void WebHost::WaitForKey() {
  PresentTold();
  DrainTypedKeys();
  // The picture reaches the screen first, and what it says is read in words after (that was a
  // fifth of the program's work up to the main screen); the page knows it by the time it sees the
  // program waiting.
  if (!announcements_.empty()) LetFrameShow();
  TellAnnouncements();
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

void WebHost::LetFrameShow() {
  // Keys already typed are taken at once.
  for (int step = 0; step < kFrameWaitSteps && keys_->empty() && JsFrameDue() != 0; ++step) {
    Yield(kKeyWaitStepMs);
    DrainTypedKeys();
  }
}

void WebHost::SleepUntil(std::uint64_t deadline_ms) {
  // A pause counts from the exact moment of the clock reading its deadline was made from, not
  // from that reading's whole milliseconds, so that it never ends early.
  const double deadline = deadline_ms >= last_now_ms_
                              ? last_now_exact_ms_ + static_cast<double>(deadline_ms - last_now_ms_)
                              : static_cast<double>(deadline_ms);
  TellAnnouncements();
  WarmStreams();
  for (;;) {
    DrainTypedKeys();
    const double now = RealMs();
    // While the program draws and pauses, a picture a display frame is as fresh as the page
    // can show.
    if (picture_told_ && now - last_present_ms_ >= kFrameMs) PresentTold();
    const double remaining = pacer_.RemainingMs(deadline, now);
    if (remaining <= 0) break;
    // Wake for the next frame when there is a picture to show before the pause is over.
    const double step = picture_told_
                            ? std::min(remaining, std::max(0.0, last_present_ms_ + kFrameMs - now))
                            : remaining;
    Yield(step);
  }
  YieldIfDue();
  pacer_.Reached(deadline, RealMs());
}

void WebHost::Poll() {
  DrainTypedKeys();
  YieldIfDue();
}

void WebHost::ToneOn(std::uint32_t hz) {
  JsTone(static_cast<int>(std::min<std::uint32_t>(hz, 1u << 30)));
}

void WebHost::ToneOff() {
  JsTone(0);
}

void WebHost::ConsoleLine(std::string_view cp866_line) {
  JsConsoleLine(Cp866ToUtf8(cp866_line).c_str());
}

void WebHost::ConsoleClear() {
  JsConsoleClear();
}

void WebHost::ConsoleColour(std::uint8_t colour) {
  JsConsoleColour(colour);
}

void WebHost::GraphicsMode(bool on) {
  // The canvas keeps the last picture of graphics mode, also what was drawn after the last
  // wait.
  if (!on && screen_ != nullptr) Present(*screen_);
  JsGraphicsMode(on ? 1 : 0);
}

void WebHost::FileWritten(const std::filesystem::path& path) {
  // A download has a name, not a folder: a report typed as /tmp/a.txt comes as a.txt.
  const std::string download = path.filename().string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    JsErrorLine(Tr("the file {} could not be offered for download: it cannot be read",
                   {QuotedForMessage(download)})
                    .c_str());
    return;
  }
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  JsOfferFile(download.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

void WebHost::ReportFailure(std::string_view line) {
  JsErrorLine(std::string(line).c_str());
}

void WebHost::TapAreasChanged(std::span<const TapArea> areas) {
  // [[left, top, right, bottom, [word, ...]], ...] in screen pixels, corners included.
  std::string json = "[";
  for (const TapArea& tap : areas) {
    if (json.size() > 1) json += ',';
    json += '[' + std::to_string(tap.area.left) + ',' + std::to_string(tap.area.top) + ',' +
            std::to_string(tap.area.right) + ',' + std::to_string(tap.area.bottom) + ",[";
    for (std::size_t i = 0; i < tap.keys.size(); ++i) {
      if (i > 0) json += ',';
      json += std::to_string(tap.keys[i].word);
    }
    json += "]]";
  }
  json += ']';
  JsTapAreas(json.c_str());
}

void WebHost::RunEnded(Screen& screen) {
  TellAnnouncements();
  // Exact even when a failure nobody handled ended the run mid-drawing.
  Present(screen);
  JsTapAreas("[]");
  screen_ = nullptr;
  keys_ = nullptr;
}

void WebHost::Finish(int exit_status) {
  JsEnded(exit_status);
}

}  // namespace vellumar
