// Places on the screen that press keys when tapped or clicked, as the program draws them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/key_code.h"
#include "platform/screen.h"

namespace vellumar {

// A drawn thing that works as a key: tapping `area` (screen pixels, corners included) types
// `keys` in order, as if the student had pressed them.
struct TapArea {
  Rect area;
  std::vector<KeyCode> keys;
  friend bool operator==(const TapArea&, const TapArea&) = default;
};

// Who put an area up: the status line is repainted on its own, a window's buttons go with the
// window, and a window's buttons lie over whatever the status line says.
enum class TapLayer { kWindow, kStatusLine };

// The keys of the area under `pixel`, the first of `areas` that holds it; none outside them all.
[[nodiscard]] inline std::optional<std::vector<KeyCode>> KeysAt(std::span<const TapArea> areas,
                                                                Point pixel) {
  for (const TapArea& tap : areas) {
    if (tap.area.Contains(pixel)) return tap.keys;
  }
  return std::nullopt;
}

}  // namespace vellumar
