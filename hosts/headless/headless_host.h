// The headless host: a virtual clock, scripted keys, PNG screens and a sound log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "platform/run_time_failure.h"
#include "platform/screen.h"
#include "shell/key_script.h"

namespace vellumar {

struct CommandLine;

struct SoundEvent {
  std::uint64_t start_ms = 0;
  std::uint32_t hz = 0;
  std::uint64_t duration_ms = 0;
  friend bool operator==(const SoundEvent&, const SoundEvent&) = default;
};

struct ConsoleEvent {
  std::uint64_t time_ms = 0;
  std::string utf8_line;
};

struct AnnouncementEvent {
  std::uint64_t time_ms = 0;
  Announcement announcement;
};

struct ShotEvent {
  std::uint64_t time_ms = 0;
  std::string path;
  Screen screen;
  bool write_failed = false;  // the file could not be written (only when shots are written)
};

// The path of an OutputFailure that is the program's standard output.
inline constexpr std::string_view kStandardOutput = "standard output";

// The outputs of a headless run that can fail to be written.
enum class OutputKind {
  kScriptShot,  // a shot: item of the key script
  kScreenshot,  // --screenshot
  kSoundLog,
  kTextLog,
  kConsole,  // the console lines on standard output
};

// An output that was asked for and is not there whole: what it is, its file, why (in the
// user's language).
struct OutputFailure {
  OutputKind kind = OutputKind::kScriptShot;
  std::string path;
  std::string reason;
};

class HeadlessHost : public Host {
 public:
  // Ends the run quietly (HostStop) when the clock would pass `time_limit_ms`.
  HeadlessHost(KeyScript script, std::uint64_t time_limit_ms);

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
  void KeyRead() override;
  void Announce(const Announcement& announcement) override;
  void RunEnded(Screen& screen) override;

  // Echo console lines to stdout as they are written (the command line does; tests need not).
  void set_echo_console(bool echo) { echo_console_ = echo; }
  // Write shot: files as they are taken (the command line does; tests may keep them in memory).
  // Written shots are not kept in shots(): a long script would hold a screen per shot.
  void set_write_shots(bool write) { write_shots_ = write; }
  // Keep what the program announces (for a text log). Off, a run keeps none: a long script
  // announces every character it types.
  void set_keep_announcements(bool keep) { keep_announcements_ = keep; }
  // Closes a tone that still sounds at the end of the run.
  void Finish();

  // The virtual clock as it stands, without delivering anything.
  [[nodiscard]] std::uint64_t clock_ms() const { return now_ms_; }
  // The screen as the run left it, taken over in RunEnded: the program's own screen is gone
  // once the run is over. Black until then: nothing of the screen is kept during the run (shots
  // read the program's screen as it stands), so a run makes no second screen.
  [[nodiscard]] const Screen& last_screen() const { return last_screen_; }
  // Script items not delivered when the run ended.
  [[nodiscard]] std::size_t items_left() const { return script_.items.size() - next_item_; }

  [[nodiscard]] const std::vector<ConsoleEvent>& console() const { return console_; }
  [[nodiscard]] const std::vector<SoundEvent>& sounds() const { return sounds_; }
  [[nodiscard]] const std::vector<AnnouncementEvent>& announcements() const {
    return announcements_;
  }
  [[nodiscard]] const std::vector<ShotEvent>& shots() const { return shots_; }
  // Hand the final screen and the shots over once the run is over, without copying them; the
  // host is left with a black screen and no shots.
  [[nodiscard]] Screen TakeLastScreen() { return std::move(last_screen_); }
  [[nodiscard]] std::vector<ShotEvent> TakeShots() { return std::move(shots_); }
  // Shots that could not be written, echoed lines that standard output did not take, and shot:
  // items the run never reached.
  [[nodiscard]] std::vector<OutputFailure> OutputFailures() const;

 private:
  // Delivers every item that is due; untimed items are due only while the program is blocked.
  void DeliverDue(bool blocked);
  // When the next item arrives on its own, if it is timed and may be delivered now or later.
  [[nodiscard]] std::optional<std::uint64_t> NextTimedArrival() const;
  // Moves the clock forward; past the time limit it stops at the limit and ends the run.
  void AdvanceTo(std::uint64_t time_ms);
  void CloseTone();
  void TakeShot(const std::string& path);

  KeyScript script_;
  std::uint64_t time_limit_ms_;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::uint64_t now_ms_ = 0;
  std::size_t next_item_ = 0;
  bool in_flight_ = false;        // a delivered key item not yet read in full
  std::size_t words_unread_ = 0;  // words in the queue when it was delivered, not yet read
  std::uint64_t last_consumed_ms_ = 0;
  std::optional<std::pair<std::uint64_t, std::uint32_t>> tone_;  // start and frequency
  bool echo_console_ = false;
  bool write_shots_ = false;
  bool keep_announcements_ = false;
  Screen last_screen_;
  std::vector<ConsoleEvent> console_;
  std::vector<SoundEvent> sounds_;
  std::vector<AnnouncementEvent> announcements_;
  std::vector<ShotEvent> shots_;
  std::vector<OutputFailure> shot_failures_;
  int console_error_ = 0;  // the first failed write of an echoed console line
};

struct HeadlessOptions {
  std::string script;  // key script text (UTF-8)
  PlatformOptions platform;
  std::uint64_t time_limit_ms = 3'600'000;
  bool echo_console = false;
  bool write_shots = false;
  bool keep_announcements = false;
};

struct HeadlessResult {
  int exit_status = 0;
  std::optional<FailureNumber> failure;
  std::uint64_t end_ms = 0;
  Screen screen;  // as it stood when the run ended
  std::vector<ConsoleEvent> console;
  std::vector<SoundEvent> sounds;
  std::vector<AnnouncementEvent> announcements;
  std::vector<ShotEvent> shots;
  std::vector<OutputFailure> output_failures;
};

// One whole run in this process; a bad script throws KeyScriptError before the program starts.
[[nodiscard]] HeadlessResult RunHeadlessSession(const HeadlessOptions& options);
// The same into a result that the caller keeps off the stack (a screen is 300 KB).
void RunHeadlessSession(const HeadlessOptions& options, HeadlessResult& result);

// The text log: per announcement "MS KIND TITLE", then each of its lines after a tab.
[[nodiscard]] std::string TextLog(const std::vector<AnnouncementEvent>& announcements);

// The headless run of the command line `vellumar --headless ...` as read; returns the process
// exit status.
int HeadlessMain(const CommandLine& line);

}  // namespace vellumar
