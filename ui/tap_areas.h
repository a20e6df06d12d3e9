// What the status line and the windows' buttons offer for tapping, where they are drawn.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/tap_area.h"

namespace vellumar {

// The areas of a status-line text: each marked key name ("~F2~ Новый График", "~Esc~") presses
// its key, over the name and the words that follow it up to the next name; a marked word that
// names no key ("~Cправки~") offers nothing.
[[nodiscard]] std::vector<TapArea> StatusLineTapAreas(std::string_view marked_text);

// A window's buttons offered for tapping while the window is open; withdrawn when it closes,
// by whatever way it closes (also a quit key or a failure thrown through it).
class WindowTapAreas {
 public:
  WindowTapAreas(Platform& platform, std::vector<TapArea> areas);
  ~WindowTapAreas();
  WindowTapAreas(const WindowTapAreas&) = delete;
  WindowTapAreas& operator=(const WindowTapAreas&) = delete;

 private:
  Platform& platform_;
};

}  // namespace vellumar
