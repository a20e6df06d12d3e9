// The window host: event handling, real-time sleeps, frame pacing, console and screenshots.
#include "hosts/sdl/window_host.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/cp866.h"
#include "platform/key_queue.h"
#include "platform/utf8_path.h"
#include "shell/message_text.h"
#include "shell/screen_png.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

constexpr std::uint64_t kMicrosecondsPerMs = 1000;
constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int kMaxScreenshots = 1000;
// How long the title tells what became of a screenshot.
constexpr std::uint64_t kTitleNoteUs = 3 * kMicrosecondsPerSecond;
// How long the pointer stays over the full-screen picture without moving.
constexpr std::uint64_t kPointerIdleUs = 2 * kMicrosecondsPerSecond;

}  // namespace

WindowHost::WindowHost(SdlWindow& window, Speaker& speaker, KeyRecorder* recorder)
    : window_(window),
      speaker_(speaker),
      recorder_(recorder),
      counter_origin_(SDL_GetPerformanceCounter()),
      counter_frequency_(SDL_GetPerformanceFrequency()),
      frame_us_(kMicrosecondsPerSecond / static_cast<std::uint64_t>(window.refresh_hz())) {}

void WindowHost::Attach(const Screen& screen, KeyQueue& keys) {
  screen_ = &screen;
  keys_ = &keys;
  SDL_StartTextInput();
}

std::uint64_t WindowHost::NowUs() const {
  const Uint64 elapsed = SDL_GetPerformanceCounter() - counter_origin_;
  return elapsed / counter_frequency_ * kMicrosecondsPerSecond +
         elapsed % counter_frequency_ * kMicrosecondsPerSecond / counter_frequency_;
}

std::uint64_t WindowHost::NowMs() {
  clock_read_us_ = NowUs();
  return clock_read_us_ / kMicrosecondsPerMs;
}

void WindowHost::PictureReady() {
  picture_ready_ = true;
}

void WindowHost::TapAreasChanged(std::span<const TapArea> areas) {
  tap_areas_.assign(areas.begin(), areas.end());
}

void WindowHost::KeyRead() {
  if (recorder_ != nullptr) recorder_->KeyConsumed(NowUs() / kMicrosecondsPerMs);
  if (announcer_ != nullptr) announcer_->KeyRead();
}

void WindowHost::WaitForKey() {
  DrainEvents();
  while (keys_->empty()) {
    std::uint64_t now_us = NowUs();
    std::uint64_t frame_due_us = FrameDue();
    if (frame_due_us != 0 && frame_due_us <= now_us) {
      Show();
      frame_due_us = 0;
      now_us = NowUs();
    }
    // Blocks until the system has something for us, a frame is due or the title's note ends:
    // no time is spent while nobody types.
    std::uint64_t wake_us = frame_due_us;
    if (title_reset_us_ != 0 && (wake_us == 0 || title_reset_us_ < wake_us)) {
      wake_us = title_reset_us_;
    }
    if (pointer_hide_us_ != 0 && (wake_us == 0 || pointer_hide_us_ < wake_us)) {
      wake_us = pointer_hide_us_;
    }
    SDL_Event event;
    if (wake_us == 0) {
      if (SDL_WaitEvent(&event) != 0) HandleEvent(event);
    } else {
      const std::uint64_t wait_us = wake_us > now_us ? wake_us - now_us : 0;
      const auto wait_ms =
          static_cast<int>((wait_us + kMicrosecondsPerMs - 1) / kMicrosecondsPerMs);
      if (SDL_WaitEventTimeout(&event, wait_ms) != 0) HandleEvent(event);
    }
    DrainEvents();
  }
}

void WindowHost::SleepUntil(std::uint64_t deadline_ms) {
  const std::uint64_t entry_us = NowUs();
  // The clock reads whole milliseconds, so its last reading stood for a moment up to 999 us
  // into its millisecond. The deadline counts from that moment: a pause of N ms from a reading
  // (the program's Delay) lasts N ms, never less.
  const std::uint64_t read_ms = clock_read_us_ / kMicrosecondsPerMs;
  const std::uint64_t deadline_us =
      deadline_ms >= read_ms ? clock_read_us_ + (deadline_ms - read_ms) * kMicrosecondsPerMs
                             : deadline_ms * kMicrosecondsPerMs;
  // A frame is shown during a sleep only where it ends before the deadline, so that a note of
  // the tune keeps its length; a step of an animation, shorter than showing a frame takes, shows
  // it at its start, as drawing time.
  const bool short_step = deadline_us < entry_us + present_cost_us_;
  for (bool first = true;; first = false) {
    DrainEvents();
    std::uint64_t now_us = NowUs();
    if (now_us >= deadline_us) break;
    std::uint64_t frame_due_us = FrameDue();
    if (frame_due_us != 0 && frame_due_us <= now_us) {
      if (deadline_us - now_us >= present_cost_us_ || (first && short_step)) Show();
      frame_due_us = 0;
      now_us = NowUs();
      if (now_us >= deadline_us) break;
    }
    std::uint64_t until_us = deadline_us;
    if (frame_due_us != 0 && frame_due_us < until_us) until_us = frame_due_us;
    const std::uint64_t wait_us = until_us - now_us;
    if (wait_us >= kMicrosecondsPerMs) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wait_us / kMicrosecondsPerMs)) != 0) {
        HandleEvent(event);
      }
    } else {
      // The last fraction of a millisecond: too short for an event wait, still not a spin.
      std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    }
  }
}

void WindowHost::Poll() {
  DrainEvents();
  const std::uint64_t frame_due_us = FrameDue();
  if (frame_due_us != 0 && frame_due_us <= NowUs()) Show();
}

void WindowHost::ToneOn(std::uint32_t hz) {
  if (muted_) return;
  speaker_.ToneOn(hz);
}

void WindowHost::ToneOff() {
  speaker_.ToneOff();
}

void WindowHost::ConsoleLine(std::string_view cp866_line) {
  std::cout << Cp866ToUtf8(cp866_line) << '\n' << std::flush;
}

// Changed from the DOS version: the terminal the program was started from is the user's own, so
// it is neither cleared nor coloured (the farewell line is still written), and standard output
// carries the console's lines alone.
void WindowHost::ConsoleClear() {}

void WindowHost::ConsoleColour(std::uint8_t) {}

// The window keeps showing the last picture; the program ends right after graphics mode does.
void WindowHost::GraphicsMode(bool) {}

void WindowHost::DrainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  translator_.Flush(words_);
  QueueWords();
  if (title_reset_us_ != 0 && NowUs() >= title_reset_us_) {
    title_reset_us_ = 0;
    window_.SetTitleNote({});
  }
  HidePointerIfIdle();
}

void WindowHost::Announce(const Announcement& announcement) {
  if (announcer_ != nullptr) announcer_->Announce(announcement);
}

bool WindowHost::HandleWindowKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  // The Menu key has no word on the PC keyboard the program knows: it repeats what was said.
  if (code == SDL_SCANCODE_APPLICATION) {
    if (key.repeat == 0 && announcer_ != nullptr) announcer_->RepeatLast();
    return true;
  }
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  const bool toggles = code == SDL_SCANCODE_F11 || (alt && enter);
  if (!toggles && code != SDL_SCANCODE_F12) return false;
  // What was typed before the key reaches the queue first.
  translator_.Flush(words_);
  QueueWords();
  if (key.repeat != 0) return true;
  if (toggles) {
    window_.ToggleFullscreen();
    redraw_ = true;
    PointerMoved();
  } else {
    SaveScreenshot();
  }
  return true;
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  // F11, Alt+Enter, F12 and the Menu key belong to the window; the program never sees them.
  if (event.type == SDL_KEYDOWN && HandleWindowKey(event.key)) return;
  translator_.Feed(event, words_);
  QueueWords();
  switch (event.type) {
    case SDL_KEYDOWN:
      if (window_.fullscreen()) HidePointer();
      break;
    // The mouse brings the pointer back; a finger does not, it has no use for it.
    case SDL_MOUSEMOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID) PointerMoved();
      break;
    // A finger is taken from its own events; the mouse events SDL makes from it are left out,
    // so a tap presses its keys once.
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which != SDL_TOUCH_MOUSEID) PointerMoved();
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
        PointerDown(event.button.x, event.button.y);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
        PointerUp(event.button.x, event.button.y);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
      int w = 0;
      int h = 0;
      SDL_GetWindowSize(window_.handle(), &w, &h);
      const int x = static_cast<int>(event.tfinger.x * static_cast<float>(w));
      const int y = static_cast<int>(event.tfinger.y * static_cast<float>(h));
      if (event.type == SDL_FINGERDOWN) {
        PointerDown(x, y);
      } else {
        PointerUp(x, y);
      }
      break;
    }
    case SDL_QUIT:
      // Closing the window ends the program as its quit keys do.
      if (recorder_ != nullptr) recorder_->Finish("ended by a quit request: the window was closed");
      throw HostStop{HostStop::Kind::kQuitProgram};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          window_.KeepMinimumSize();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw_ = true;
      break;
    default:
      break;
  }
}

void WindowHost::QueueWords() {
  for (const KeyCode word : words_) {
    // A full queue drops the key, as the BIOS does; a dropped key is not part of the session.
    // Changed from the DOS version: no beep for it, which would cut into a tune being played.
    if (keys_->Push(word) && recorder_ != nullptr) {
      recorder_->KeyArrived(word, NowUs() / kMicrosecondsPerMs);
    }
  }
  words_.clear();
}

std::optional<std::vector<KeyCode>> WindowHost::KeysUnder(int x, int y) const {
  const auto pixel = ScreenPixelAt(window_.placement(), x, y);
  if (!pixel) return std::nullopt;
  return KeysAt(tap_areas_, Point{pixel->x, pixel->y});
}

void WindowHost::PointerDown(int x, int y) {
  pressed_ = KeysUnder(x, y);
}

void WindowHost::PointerUp(int x, int y) {
  // Keys typed before the tap reach the queue first.
  translator_.Flush(words_);
  if (pressed_ && KeysUnder(x, y) == pressed_) {
    words_.insert(words_.end(), pressed_->begin(), pressed_->end());
  }
  pressed_.reset();
  QueueWords();
}

void WindowHost::PointerMoved() {
  ShowPointer();
  pointer_hide_us_ = window_.fullscreen() ? NowUs() + kPointerIdleUs : 0;
}

void WindowHost::HidePointerIfIdle() {
  if (!window_.fullscreen()) {
    // Full screen may end by other ways than ours (the window manager's keys).
    pointer_hide_us_ = 0;
    ShowPointer();
    return;
  }
  if (pointer_hidden_) return;
  const std::uint64_t now_us = NowUs();
  // Full screen from the start, or taken by the window manager: idle from the first look.
  if (pointer_hide_us_ == 0) {
    pointer_hide_us_ = now_us + kPointerIdleUs;
  } else if (now_us >= pointer_hide_us_) {
    HidePointer();
  }
}

void WindowHost::HidePointer() {
  pointer_hide_us_ = 0;
  if (pointer_hidden_) return;
  SDL_ShowCursor(SDL_DISABLE);
  pointer_hidden_ = true;
}

void WindowHost::ShowPointer() {
  if (!pointer_hidden_) return;
  SDL_ShowCursor(SDL_ENABLE);
  pointer_hidden_ = false;
}

std::uint64_t WindowHost::FrameDue() const {
  const bool changed = !shown_once_ || picture_ready_;
  if (!changed && !redraw_) return 0;
  if (!shown_once_) return 1;
  return last_present_us_ + frame_us_;
}

void WindowHost::Show() {
  const std::uint64_t start_us = NowUs();
  window_.Show(*screen_, redraw_);
  picture_ready_ = false;
  shown_once_ = true;
  redraw_ = false;
  last_present_us_ = start_us;
  const std::uint64_t cost_us = NowUs() - start_us;
  // A running estimate: the last few frames count, one slow frame does not settle it.
  present_cost_us_ = present_cost_us_ == 0 ? cost_us : (3 * present_cost_us_ + cost_us) / 4;
}

void WindowHost::NoteInTitle(const std::string& note) {
  window_.SetTitleNote(note);
  title_reset_us_ = NowUs() + kTitleNoteUs;
}

void WindowHost::SaveScreenshot() {
  for (int n = 0; n < kMaxScreenshots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vellumar-%03d.png", n);
    const std::filesystem::path path = screenshot_folder_ / name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec) continue;
    // The whole path is told: started from the menu, the current folder is nowhere to be seen.
    std::filesystem::path shown = std::filesystem::absolute(path, ec);
    if (ec) shown = path;
    const std::string quoted = QuotedForMessage(Utf8FromPath(shown.lexically_normal()));
    if (const OutputResult written = WriteScreenPng(*screen_, path)) {
      const std::string note = Tr("screenshot saved as {}", {quoted});
      std::cerr << "vellumar: " << note << '\n';
      NoteInTitle(note);
    } else {
      const std::string note =
          Tr("cannot write the screenshot {}: {}", {quoted, OutputErrorText(written.error)});
      std::cerr << "vellumar: " << note << '\n';
      NoteInTitle(note);
    }
    return;
  }
  const std::string note =
      Tr("no free screenshot name left in {} (vellumar-000.png .. vellumar-999.png)",
         {QuotedForMessage(Utf8FromPath(screenshot_folder_))});
  std::cerr << "vellumar: " << note << '\n';
  NoteInTitle(note);
}

}  // namespace vellumar
