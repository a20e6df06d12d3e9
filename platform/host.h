// The wall between the program and the system it runs on: everything the platform asks of a host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_queue.h"
#include "platform/screen.h"
#include "platform/tap_area.h"

namespace vellumar {

// Thrown by a host to end the run from inside one of its calls.
struct HostStop {
  enum class Kind {
    kQuiet,        // end at once with exit status 0 and no farewell (a finished key script)
    kQuitProgram,  // end as QuitProgram does: farewell line, exit status 0 (the window was closed)
  };
  Kind kind = Kind::kQuiet;
};

// What a person reading the screen would read at one moment, grouped as the screen groups it.
enum class AnnouncementKind : std::uint8_t {
  kWindow,   // a window came up: its title and its lines (buttons last)
  kMessage,  // a console line, or the screen as a whole changed (cleared, a graph drawn)
  kAlert,    // an error box: its title and its text
  kEcho,     // what typing did: a character shown, the field cleared, a button selected
  kStatus,   // the status line as it now reads
  kClosed,   // the window or box on top, named by its title, is gone
};

// An announcement in UTF-8, without the highlight markers; `lines` may be empty.
struct Announcement {
  AnnouncementKind kind = AnnouncementKind::kMessage;
  std::string title;
  std::vector<std::string> lines;
  friend bool operator==(const Announcement&, const Announcement&) = default;
};

// The kind's name as text logs and pages use it: "window", "message", "alert", "echo", "status",
// "closed".
constexpr std::string_view AnnouncementKindName(AnnouncementKind kind) {
  switch (kind) {
    case AnnouncementKind::kWindow:
      return "window";
    case AnnouncementKind::kMessage:
      return "message";
    case AnnouncementKind::kAlert:
      return "alert";
    case AnnouncementKind::kEcho:
      return "echo";
    case AnnouncementKind::kStatus:
      return "status";
    case AnnouncementKind::kClosed:
      return "closed";
  }
  return "message";
}

class Host {
 public:
  virtual ~Host() = default;

  // Called once, before anything else: the screen to show and the queue to put typed keys in.
  // Both outlive the host's use of them.
  virtual void Attach(const Screen& screen, KeyQueue& keys) = 0;

  // Milliseconds on the host's clock since the program started; never goes back.
  virtual std::uint64_t NowMs() = 0;

  // The program blocks for a key and the queue is empty: return once at least one word has been
  // queued. The screen should be shown as it stands before the wait.
  virtual void WaitForKey() = 0;

  // Let time pass until NowMs() reaches `deadline_ms`. Keys typed meanwhile are queued; the
  // program is busy, so it does not read them until it asks.
  virtual void SleepUntil(std::uint64_t deadline_ms) = 0;

  // The program looks at the queue without waiting: queue whatever has been typed by now.
  virtual void Poll() = 0;

  // Start a square tone of `hz` hertz on the speaker, replacing any tone that sounds; stop it.
  virtual void ToneOn(std::uint32_t hz) = 0;
  virtual void ToneOff() = 0;

  // The text console: one line of code page 866 text; clearing it; its text colour.
  virtual void ConsoleLine(std::string_view cp866_line) = 0;
  virtual void ConsoleClear() = 0;
  virtual void ConsoleColour(std::uint8_t colour) = 0;

  // Graphics mode starts or ends; the screen keeps its last picture after it ends.
  virtual void GraphicsMode(bool on) = 0;

  // What the program did, told as it happens so that no host has to watch for it.
  // The program has drawn on the screen since the last notice: there is a new picture to show.
  // Told once before the next wait, sleep, poll or clock reading after the drawing.
  virtual void PictureReady() {}
  // The program took the oldest word out of the type-ahead queue.
  virtual void KeyRead() {}
  // The program wrote the whole file `path` (a report), as the user named it.
  virtual void FileWritten(const std::filesystem::path& /*path*/) {}
  // The places that now work as keys when tapped, window buttons first; told whenever they
  // change, an empty list when nothing drawn can be tapped. Valid only during the call.
  virtual void TapAreasChanged(std::span<const TapArea> /*areas*/) {}
  // The program showed texts: a host that cannot read pixels hands them to whoever cannot
  // see them (a text log, a screen reader, speech). Told as the texts are drawn.
  virtual void Announce(const Announcement& /*announcement*/) {}

  // The run is over, whatever ended it (also a failure nobody handled). `screen` is the screen
  // as the run left it, and gone after this call: a host that shows or keeps the last picture
  // takes it now, by moving it out if it likes (nothing draws on it any more).
  virtual void RunEnded(Screen& /*screen*/) {}
};

}  // namespace vellumar
