// X protocol errors while SDL runs and after it has quit never end the window program (Xlib's own
// handler would), and reach standard error only when the debug setting asks for them. Runs on a
// real X display only (the script sdl_x_errors.sh gives it a virtual one); elsewhere it is
// skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST(XErrors, TheProgramGoesOnWhileSdlRunsAndAfterItQuitsAndTellsOnlyWhenAsked) {
  if (!XDisplayReachable()) GTEST_SKIP() << "no X display";
  const struct {
    const char* debug;  // VELLUMAR_DEBUG_X, or none
    testing::Matcher<const std::string&> errors;
  } cases[] = {
      {nullptr, testing::IsEmpty()},
      {"0", testing::IsEmpty()},
      {"1", testing::ContainsRegex("^vellumar: X error ignored: BadWindow.*\n"
                                   "vellumar: X error ignored: BadWindow.*\n$")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug != nullptr ? c.debug : "unset");
    EXPECT_EXIT(
        {
          if (c.debug != nullptr) {
            setenv(kDebugXVariable, c.debug, 1);
          } else {
            unsetenv(kDebugXVariable);
          }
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
        testing::ExitedWithCode(0), c.errors);
  }
}
#endif

}  // namespace
}  // namespace vellumar
