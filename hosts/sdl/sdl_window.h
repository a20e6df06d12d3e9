// The desktop window: the 640x480 screen drawn into the window's own pixels at the scale mode's
// size, sending only the rows that changed; full screen with and without a window manager.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/palette.h"
#include "platform/screen.h"
#include "shell/scale.h"

namespace vellumar {

// No window could be opened; the message says why.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kWindowTitle = "Vellumar";

// Set to 1, the window notes each X protocol error it goes on after on standard error.
inline constexpr const char* kDebugXVariable = "VELLUMAR_DEBUG_X";

// SDL_Init(SDL_INIT_VIDEO), with Xlib's handler of protocol errors (which ends the process)
// replaced first: SDL keeps the handler it finds and puts it back when it quits, so an X error
// never costs the session, also while SDL closes its display. Returns what SDL_Init returns.
int StartVideo();

class SdlWindow {
 public:
  // Needs SDL's video subsystem; throws WindowError when the window cannot be made. The window
  // opens at the largest size the mode allows on the usable desktop, centred there.
  explicit SdlWindow(ScaleMode mode = {});
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Puts the screen in the window now: the rows that changed since the last call, or all of
  // the window when `repaint` (it was uncovered, resized, lost its contents).
  void Show(const Screen& screen, bool repaint);
  void ToggleFullscreen();
  [[nodiscard]] bool fullscreen() const;
  // Puts a window made smaller than 640x480 back to that size, where no window manager keeps
  // it from shrinking; the texts would be unreadable below it.
  void KeepMinimumSize();
  // The title with a note after it ("Vellumar - note"), or the plain title for an empty note.
  void SetTitleNote(std::string_view note);
  // The display's refresh rate, for pacing the frames of an animation.
  [[nodiscard]] int refresh_hz() const;
  [[nodiscard]] SDL_Window* handle() const { return window_; }
  // Where the picture went in the window at the last Show.
  [[nodiscard]] Placement placement() const { return placement_; }
  // How many times Show has put the screen in the window.
  [[nodiscard]] std::uint64_t frames_shown() const { return frames_shown_; }

 private:
  // Recomputes the picture's place and filter for a window surface of that size.
  void Layout(SDL_Surface* window_surface);
  // Told by SDL of every event as it is made: a change of the window's size means that SDL has
  // thrown its pixels away.
  static int WatchEvent(void* window, SDL_Event* event);
  // Filters source row `y` across into `across_`.
  void FilterRowAcross(const Screen& screen, int y);
  void DrawOutputRow(SDL_Surface* surface, int j);

  SDL_Window* window_ = nullptr;
  ScaleMode mode_;
  bool window_manager_ = true;
  // Full screen made by hand where no window manager does it: the window's place before.
  bool own_fullscreen_ = false;
  SDL_Rect windowed_{};

  // SDL replaces the window's surface with a new black one on every change of the window's
  // size, and the new one often comes back at the old one's address with the same size (the
  // window went through another size and back between two frames). So a surface is known for
  // new by the change itself, marked here the moment SDL makes it, never by its address.
  bool surface_replaced_ = true;
  // Where the picture is drawn when the window's own pixels are not 32 bits wide.
  SDL_Surface* canvas_ = nullptr;
  // The size of the surface the layout was made for, and the picture's place in it.
  PixelSize surface_size_{};
  Placement placement_{};
  std::array<std::uint32_t, 16> colours_{};  // the palette in the surface's pixel format
  std::vector<Tap> taps_x_;
  std::vector<Tap> taps_y_;
  // Each source row filtered across to the picture's width, in the surface's pixel format.
  std::vector<std::uint32_t> across_;
  // The screen as last shown, to find the rows that changed.
  std::array<Colour, kScreenWidth * kScreenHeight> shown_{};
  bool shown_valid_ = false;
  std::vector<SDL_Rect> update_rects_;
  std::uint64_t frames_shown_ = 0;
};

}  // namespace vellumar
