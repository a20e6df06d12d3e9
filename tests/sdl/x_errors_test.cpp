// X protocol errors while SDL runs and after it has quit are noted on standard error, and the
// window program goes on: Xlib's own handler would end it. Runs on a real X display only (the
// script sdl_x_errors.sh gives it a virtual one); elsewhere it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>

// Xlib's headers define None, Bool and Status as macros: they come after the test framework's.
#include <SDL.h>
#include <SDL_syswm.h>

#include "hosts/sdl/sdl_window.h"

namespace vellumar {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool XDisplayReachable() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

// A request about a window that does not exist, answered with BadWindow.
void RequestAboutAWindowGone(Display* display) {
  constexpr Window kNoSuchWindow = 0x1FFFFFF0;
  XMapWindow(display, kNoSuchWindow);
  XSync(display, False);
}

TEST(XErrors, AreNotedAndTheProgramGoesOnWhileSdlRunsAndAfterItQuits) {
  if (!XDisplayReachable()) GTEST_SKIP() << "no X display";
  EXPECT_EXIT(
      {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (StartVideo() != 0) std::_Exit(3);
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) std::_Exit(4);
        RequestAboutAWindowGone(display);
        SDL_Quit();
        RequestAboutAWindowGone(display);
        XCloseDisplay(display);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "X error ignored: BadWindow.*\n.*X error ignored: BadWindow");
}
#endif

}  // namespace
}  // namespace vellumar
