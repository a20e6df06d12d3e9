// The desktop window: its opening size, the sharp drawing of changed rows, full screen.
#include "hosts/sdl/sdl_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/sdl/window_icon.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

constexpr int kFallbackRefreshHz = 60;
constexpr Uint64 kFrameWaitMs = 500;
constexpr Uint32 kFrameWaitStepMs = 5;
// Plain ASCII: outside a UTF-8 locale X would not take another title.
constexpr const char* kTitleSeparator = " - ";
constexpr std::uint32_t kLanes = 0x00FF00FFu;  // bytes 0 and 2 of a pixel

// a + (b - a) * weight / 256 on each of a pixel's four 8-bit channels.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = kTapOne - weight;
  const std::uint32_t even = (((a & kLanes) * keep + (b & kLanes) * weight) >> 8) & kLanes;
  const std::uint32_t odd =
      ((((a >> 8) & kLanes) * keep + ((b >> 8) & kLanes) * weight) >> 8) & kLanes;
  return even | odd << 8;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own handler ends the process on any protocol error; a request about a window that went
// away a moment before (a race with the server, seen under load) is no reason to end the
// student's session. The program goes on; the error is noted in one line only when asked for,
// since the student's terminal (and a test reading standard error) has no use for it.
int NoteXErrorAndGoOn(Display* display, XErrorEvent* error) {
  const char* debug = std::getenv(kDebugXVariable);
  if (debug == nullptr || std::string_view(debug) != "1") return 0;
  char text[160];
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "vellumar: X error ignored: %s (request %d)\n", text,
               static_cast<int>(error->request_code));
  return 0;
}
#endif

}  // namespace

int StartVideo() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Before SDL_Init: set after it, the handler would be replaced by Xlib's own when SDL quits,
  // just before it closes the display, where a late error about a window gone ends the process.
  XSetErrorHandler(NoteXErrorAndGoOn);
#endif
  return SDL_Init(SDL_INIT_VIDEO);
}

namespace {

// Whether a window manager runs on the window's X display. Without one nobody acts on a request
// for full screen, and nobody keeps a window from shrinking.
bool RunsUnderWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  const bool present = status == Success && data != nullptr && count > 0;
  if (data != nullptr) XFree(data);
  return present;
#else
  (void)window;
  return true;  // other systems always have something that manages windows
#endif
}

// What the window manager puts around the window, once it has taken the window (it says so a
// moment after the window is shown); nothing without a window manager.
FrameBorders WaitForFrame(SDL_Window* window, bool managed) {
  FrameBorders borders;
  if (!managed) return borders;
  const Uint64 give_up = SDL_GetTicks64() + kFrameWaitMs;
  for (;;) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) == 0 &&
        (borders.top > 0 || borders.left > 0 || borders.bottom > 0 || borders.right > 0)) {
      return borders;
    }
    if (SDL_GetTicks64() >= give_up) return {};
    SDL_Delay(kFrameWaitStepMs);
  }
}

}  // namespace

SdlWindow::SdlWindow(ScaleMode mode) : mode_(mode) {
  // On X11 the window's pixels go to the server as they are, and only the rows that changed:
  // that costs less than any renderer, which sends the whole window each frame.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
  PixelSize size = InitialWindowSize({usable.w, usable.h}, {}, mode_);
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) throw WindowError(Tr("cannot open a window: {}", {SDL_GetError()}));
  SetWindowIcon(window_);
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  window_manager_ = RunsUnderWindowManager(window_);
  SDL_ShowWindow(window_);
  // The frame is known once the window manager has taken the window: what it adds comes off
  // the usable height and width.
  FrameBorders borders = WaitForFrame(window_, window_manager_);
  const PixelSize framed = InitialWindowSize({usable.w, usable.h}, borders, mode_);
  if (framed != size) {
    size = framed;
    SDL_SetWindowSize(window_, size.w, size.h);
  }
  const int room_w = usable.w - borders.left - borders.right;
  const int room_h = usable.h - borders.top - borders.bottom;
  SDL_SetWindowPosition(window_, usable.x + borders.left + std::max(0, (room_w - size.w) / 2),
                        usable.y + borders.top + std::max(0, (room_h - size.h) / 2));
  if (SDL_GetWindowSurface(window_) == nullptr) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    throw WindowError(Tr("cannot draw in the window: {}", {why}));
  }
  SDL_AddEventWatch(&SdlWindow::WatchEvent, this);
}

SdlWindow::~SdlWindow() {
  SDL_DelEventWatch(&SdlWindow::WatchEvent, this);
  SDL_FreeSurface(canvas_);
  SDL_DestroyWindow(window_);
}

int SdlWindow::WatchEvent(void* window, SDL_Event* event) {
  auto* self = static_cast<SdlWindow*>(window);
  // SDL sends this from its own resize handling, right after it let go of the window's pixels,
  // on the thread that handles the window's events.
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
      event->window.windowID == SDL_GetWindowID(self->window_)) {
    self->surface_replaced_ = true;
  }
  return 0;
}

void SdlWindow::Layout(SDL_Surface* window_surface) {
  surface_replaced_ = false;
  surface_size_ = {window_surface->w, window_surface->h};
  SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  if (window_surface->format->BytesPerPixel != 4) {
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, window_surface->w, window_surface->h, 32,
                                             SDL_PIXELFORMAT_ARGB8888);
  }
  const SDL_Surface* surface = canvas_ != nullptr ? canvas_ : window_surface;
  placement_ = PlacePicture(surface_size_, mode_);
  // The picture never reaches past the surface (an output below the picture's least size).
  placement_.rect.w = std::min(placement_.rect.w, surface->w);
  placement_.rect.h = std::min(placement_.rect.h, surface->h);
  taps_x_ = SharpTaps(placement_.rect.w, kScreenWidth, placement_.upscale);
  taps_y_ = SharpTaps(placement_.rect.h, kScreenHeight, placement_.upscale);
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const std::uint32_t argb = kStandardPalette[i].Argb();
    colours_[i] = SDL_MapRGB(surface->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  across_.assign(static_cast<std::size_t>(placement_.rect.w) * kScreenHeight, 0);
  shown_valid_ = false;
}

void SdlWindow::FilterRowAcross(const Screen& screen, int y) {
  const Colour* row = screen.pixels().data() + static_cast<std::size_t>(y) * kScreenWidth;
  std::uint32_t* out = across_.data() + static_cast<std::size_t>(y) * placement_.rect.w;
  for (const Tap& tap : taps_x_) {
    const std::uint32_t first = colours_[row[tap.first] & 0x0F];
    *out++ = tap.weight == 0 ? first : Blend(first, colours_[row[tap.second] & 0x0F], tap.weight);
  }
}

void SdlWindow::DrawOutputRow(SDL_Surface* surface, int j) {
  const Tap& tap = taps_y_[static_cast<std::size_t>(j)];
  const std::size_t width = static_cast<std::size_t>(placement_.rect.w);
  auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                               (placement_.rect.y + j) * surface->pitch) +
              placement_.rect.x;
  const std::uint32_t* first = across_.data() + tap.first * width;
  if (tap.weight == 0) {
    std::memcpy(out, first, width * sizeof(std::uint32_t));
    return;
  }
  const std::uint32_t* second = across_.data() + tap.second * width;
  for (std::size_t x = 0; x < width; ++x) out[x] = Blend(first[x], second[x], tap.weight);
}

void SdlWindow::Show(const Screen& screen, bool repaint) {
  SDL_Surface* window_surface = SDL_GetWindowSurface(window_);
  if (window_surface == nullptr) return;
  const bool new_layout = surface_replaced_ || window_surface->w != surface_size_.w ||
                          window_surface->h != surface_size_.h;
  if (new_layout) Layout(window_surface);
  // A display of other than 32 bits a pixel gets the picture drawn beside it, then converted.
  SDL_Surface* surface = canvas_ != nullptr ? canvas_ : window_surface;
  if (surface->format->BytesPerPixel != 4) return;
  ++frames_shown_;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);

  // Which source rows differ from what the window shows.
  std::array<bool, kScreenHeight> changed{};
  bool any = false;
  const Colour* now = screen.pixels().data();
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
    changed[y] = !shown_valid_ || std::memcmp(now + at, shown_.data() + at, kScreenWidth) != 0;
    if (changed[y]) {
      std::memcpy(shown_.data() + at, now + at, kScreenWidth);
      FilterRowAcross(screen, y);
      any = true;
    }
  }
  const bool whole = !shown_valid_;
  shown_valid_ = true;
  if (whole) SDL_FillRect(surface, nullptr, colours_[kBlack]);

  // The output rows made from changed source rows, gathered into bands.
  update_rects_.clear();
  if (any) {
    int band_start = -1;
    for (int j = 0; j <= placement_.rect.h; ++j) {
      bool redraw = false;
      if (j < placement_.rect.h) {
        const Tap& tap = taps_y_[static_cast<std::size_t>(j)];
        redraw = changed[tap.first] || (tap.weight != 0 && changed[tap.second]);
        if (redraw) DrawOutputRow(surface, j);
      }
      if (redraw && band_start < 0) band_start = j;
      if (!redraw && band_start >= 0) {
        update_rects_.push_back(SDL_Rect{placement_.rect.x, placement_.rect.y + band_start,
                                         placement_.rect.w, j - band_start});
        band_start = -1;
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (canvas_ != nullptr) {
    if (whole) {
      SDL_BlitSurface(canvas_, nullptr, window_surface, nullptr);
    } else {
      for (SDL_Rect rect : update_rects_) SDL_BlitSurface(canvas_, &rect, window_surface, &rect);
    }
  }
  if (whole || repaint) {
    SDL_UpdateWindowSurface(window_);
  } else if (!update_rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, update_rects_.data(),
                                 static_cast<int>(update_rects_.size()));
  }
}

bool SdlWindow::fullscreen() const {
  return own_fullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::ToggleFullscreen() {
  if (window_manager_) {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Without a window manager a request for full screen goes unanswered: the window itself
  // covers the display, and goes back to its place and size after.
  if (!own_fullscreen_) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) return;
    own_fullscreen_ = true;
    SDL_SetWindowMinimumSize(window_, 1, 1);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
  } else {
    own_fullscreen_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  }
}

void SdlWindow::KeepMinimumSize() {
  if (fullscreen()) return;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w < kScreenWidth || h < kScreenHeight) {
    SDL_SetWindowSize(window_, std::max(w, kScreenWidth), std::max(h, kScreenHeight));
  }
}

void SdlWindow::SetTitleNote(std::string_view note) {
  if (note.empty()) {
    SDL_SetWindowTitle(window_, kWindowTitle);
  } else {
    SDL_SetWindowTitle(window_,
                       (std::string(kWindowTitle) + kTitleSeparator + std::string(note)).c_str());
  }
}

int SdlWindow::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return kFallbackRefreshHz;
  }
  return mode.refresh_rate;
}

}  // namespace vellumar
