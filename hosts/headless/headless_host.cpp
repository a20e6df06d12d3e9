// The headless host: scripted keys on a virtual clock that moves only when the program waits.
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/cp866.h"
#include "platform/utf8_path.h"
#include "shell/screen_png.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, std::uint64_t time_limit_ms)
    : script_(std::move(script)), time_limit_ms_(time_limit_ms) {}

void HeadlessHost::Attach(const Screen& screen, KeyQueue& keys) {
  screen_ = &screen;
  keys_ = &keys;
}

// The clock only moves inside host calls, so the clock when the program reads a word is the
// clock of the host call before it.
void HeadlessHost::KeyRead() {
  if (!in_flight_ || --words_unread_ > 0) return;
  in_flight_ = false;
  last_consumed_ms_ = now_ms_;
}

std::optional<std::uint64_t> HeadlessHost::NextTimedArrival() const {
  if (in_flight_ || next_item_ >= script_.items.size()) return std::nullopt;
  const ScriptItem& item = script_.items[next_item_];
  if (!item.wait_ms) return std::nullopt;
  return SaturatingAdd(last_consumed_ms_, *item.wait_ms);
}

void HeadlessHost::DeliverDue(bool blocked) {
  for (;;) {
    if (in_flight_ || next_item_ >= script_.items.size()) return;
    const ScriptItem& item = script_.items[next_item_];
    if (item.wait_ms) {
      if (now_ms_ < SaturatingAdd(last_consumed_ms_, *item.wait_ms)) return;
    } else if (!blocked) {
      return;
    }
    ++next_item_;
    if (item.kind == ScriptItem::Kind::kShot) {
      TakeShot(item.shot_path);
      last_consumed_ms_ = now_ms_;
      continue;
    }
    // The item is read in full once everything now in the queue has been read; a word that a
    // full queue drops is never read, so it does not count. (The queue is empty here in
    // practice: everything delivered before has been read.)
    for (const KeyCode key : item.keys) keys_->Push(key);
    words_unread_ = keys_->size();
    in_flight_ = words_unread_ > 0;
    if (!in_flight_) last_consumed_ms_ = now_ms_;
  }
}

void HeadlessHost::AdvanceTo(std::uint64_t time_ms) {
  if (time_ms <= now_ms_) return;
  if (time_ms > time_limit_ms_) {
    now_ms_ = std::max(now_ms_, time_limit_ms_);
    throw HostStop{HostStop::Kind::kQuiet};
  }
  now_ms_ = time_ms;
}

std::uint64_t HeadlessHost::NowMs() {
  DeliverDue(false);
  return now_ms_;
}

void HeadlessHost::WaitForKey() {
  for (;;) {
    DeliverDue(true);
    if (!keys_->empty()) return;
    const auto arrival = NextTimedArrival();
    if (!arrival) {
      // Nothing is left to type: the session is over.
      throw HostStop{HostStop::Kind::kQuiet};
    }
    AdvanceTo(*arrival);
  }
}

void HeadlessHost::SleepUntil(std::uint64_t deadline_ms) {
  DeliverDue(false);
  // Timed items fall due while the program sleeps; each is delivered at its own moment.
  while (const auto arrival = NextTimedArrival()) {
    if (*arrival >= deadline_ms) break;
    AdvanceTo(*arrival);
    DeliverDue(false);
  }
  AdvanceTo(deadline_ms);
  DeliverDue(false);
}

void HeadlessHost::Poll() {
  DeliverDue(false);
}

void HeadlessHost::CloseTone() {
  if (!tone_) return;
  sounds_.push_back(SoundEvent{tone_->first, tone_->second, now_ms_ - tone_->first});
  tone_.reset();
}

void HeadlessHost::ToneOn(std::uint32_t hz) {
  DeliverDue(false);
  CloseTone();
  tone_ = std::pair{now_ms_, hz};
}

void HeadlessHost::ToneOff() {
  DeliverDue(false);
  CloseTone();
}

void HeadlessHost::Announce(const Announcement& announcement) {
  if (keep_announcements_) announcements_.push_back(AnnouncementEvent{now_ms_, announcement});
}

void HeadlessHost::ConsoleLine(std::string_view cp866_line) {
  DeliverDue(false);
  ConsoleEvent event{now_ms_, Cp866ToUtf8(cp866_line)};
  if (echo_console_) {
    const bool written = std::fwrite(event.utf8_line.data(), 1, event.utf8_line.size(), stdout) ==
                             event.utf8_line.size() &&
                         std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
    if (!written && console_error_ == 0) console_error_ = errno != 0 ? errno : EIO;
  }
  console_.push_back(std::move(event));
}

// Changed from the DOS version: standard output is not cleared or coloured, so it keeps every
// console line in order, the farewell line too.
void HeadlessHost::ConsoleClear() {
  DeliverDue(false);
}

void HeadlessHost::ConsoleColour(std::uint8_t /*colour*/) {
  DeliverDue(false);
}

// The screen keeps its picture either way, and a shot shows the buffer as it stands.
void HeadlessHost::GraphicsMode(bool /*on*/) {
  DeliverDue(false);
}

void HeadlessHost::RunEnded(Screen& screen) {
  last_screen_ = std::move(screen);
  screen_ = nullptr;  // the program's screen is gone once the run has returned
}

void HeadlessHost::Finish() {
  CloseTone();
}

void HeadlessHost::TakeShot(const std::string& path) {
  if (write_shots_) {
    if (const OutputResult written = WriteScreenPng(*screen_, PathFromUtf8(path)); !written) {
      shot_failures_.push_back({OutputKind::kScriptShot, path, OutputErrorText(written.error)});
    }
    return;
  }
  // Built in place: a screen is too large for the stack of a deep call.
  ShotEvent& shot = shots_.emplace_back();
  shot.time_ms = now_ms_;
  shot.path = path;
  shot.screen = *screen_;
}

std::vector<OutputFailure> HeadlessHost::OutputFailures() const {
  std::vector<OutputFailure> failures = shot_failures_;
  if (console_error_ != 0) {
    failures.push_back(
        {OutputKind::kConsole, std::string(kStandardOutput), OutputErrorText(console_error_)});
  }
  for (std::size_t i = next_item_; i < script_.items.size(); ++i) {
    const ScriptItem item = script_.items[i];
    if (item.kind == ScriptItem::Kind::kShot) {
      failures.push_back({OutputKind::kScriptShot, item.shot_path,
                          Tr("the run ended before the script reached it")});
    }
  }
  return failures;
}

}  // namespace vellumar
