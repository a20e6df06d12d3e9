// The window host: real keys, the real clock, the speaker and the screen in a desktop window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/sdl/key_recorder.h"
#include "hosts/sdl/key_translation.h"
#include "hosts/sdl/sdl_window.h"
#include "hosts/sdl/speaker.h"
#include "hosts/sdl/speech.h"
#include "platform/host.h"

namespace vellumar {

class WindowHost : public Host {
 public:
  // `recorder` may be null.
  WindowHost(SdlWindow& window, Speaker& speaker, KeyRecorder* recorder);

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
  // What the screen says is spoken when an announcer is set; the Menu key says it again.
  void Announce(const Announcement& announcement) override;
  void set_announcer(Announcer* announcer) { announcer_ = announcer; }
  void PictureReady() override;
  void KeyRead() override;
  void TapAreasChanged(std::span<const TapArea> areas) override;

  // No tone is sounded while muted (--mute).
  void set_muted(bool muted) { muted_ = muted; }

  // F12 saves its screenshots into `folder` (the current folder until told).
  void SetScreenshotFolder(std::filesystem::path folder) { screenshot_folder_ = std::move(folder); }

 private:
  [[nodiscard]] std::uint64_t NowUs() const;
  // Takes every event that is waiting, then settles a key-down that typed no text.
  void DrainEvents();
  void HandleEvent(const SDL_Event& event);
  // F11 and Alt+Enter (full screen) and F12 (screenshot): true when the key was one of them.
  bool HandleWindowKey(const SDL_KeyboardEvent& key);
  void QueueWords();
  // A press or release of the left button or a finger at window position (x, y).
  void PointerDown(int x, int y);
  void PointerUp(int x, int y);
  [[nodiscard]] std::optional<std::vector<KeyCode>> KeysUnder(int x, int y) const;
  // In full screen the pointer hides after a while without moving and while the student types;
  // a movement brings it back. Outside full screen it always shows.
  void PointerMoved();
  void HidePointerIfIdle();
  void HidePointer();
  void ShowPointer();
  // When the screen may next be shown: 0 when it shows what is there already, otherwise one
  // display frame after the last time (at once for the first).
  [[nodiscard]] std::uint64_t FrameDue() const;
  void Show();
  void SaveScreenshot();
  // Shows `note` in the title for a few seconds.
  void NoteInTitle(const std::string& note);

  SdlWindow& window_;
  Speaker& speaker_;
  KeyRecorder* recorder_;
  Announcer* announcer_ = nullptr;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  KeyTranslator translator_;
  std::vector<KeyCode> words_;
  std::filesystem::path screenshot_folder_ = ".";
  Uint64 counter_origin_;
  Uint64 counter_frequency_;
  std::uint64_t frame_us_;
  // The microseconds of the last NowMs(): the deadline of a sleep that follows counts from them.
  std::uint64_t clock_read_us_ = 0;
  bool picture_ready_ = false;  // drawn on since the window last showed the screen
  bool shown_once_ = false;
  bool redraw_ = false;  // the window needs its picture again (exposed, resized)
  std::uint64_t last_present_us_ = 0;
  std::uint64_t present_cost_us_ = 0;  // how long showing a frame takes, estimated
  std::uint64_t title_reset_us_ = 0;   // when the title's note ends; 0 for none
  bool muted_ = false;
  std::vector<TapArea> tap_areas_;
  // The keys of the area the pointer went down on; they are typed when it comes up on the same
  // area, as a button does.
  std::optional<std::vector<KeyCode>> pressed_;
  std::uint64_t pointer_hide_us_ = 0;  // when an idle pointer hides in full screen; 0 for none
  bool pointer_hidden_ = false;
};

}  // namespace vellumar
