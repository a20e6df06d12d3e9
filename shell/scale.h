// How the 640x480 screen is fitted to a window or a display: the scale modes, where the picture
// goes, the size the window opens at, and the sharp filter that draws it at any size.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellumar {

enum class ScaleKind {
  kAuto,     // integer where that gives at least twice the size, otherwise fit
  kInteger,  // the largest whole multiple that fits, letterboxed
  kFit,      // the largest picture of the screen's shape that fits, drawn sharp
  kFixed,    // a whole multiple chosen by the user, where it fits
};

struct ScaleMode {
  ScaleKind kind = ScaleKind::kAuto;
  int factor = 0;  // kFixed only
  friend bool operator==(ScaleMode, ScaleMode) = default;
};

// The largest factor --scale N takes (a picture of 10240x7680).
inline constexpr int kMaxScaleFactor = 16;

// "integer", "fit" or a whole number from 1 to kMaxScaleFactor; nothing for anything else.
[[nodiscard]] std::optional<ScaleMode> ParseScaleMode(std::string_view text);

struct PixelSize {
  int w = 0;
  int h = 0;
  friend bool operator==(PixelSize, PixelSize) = default;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(PixelRect, PixelRect) = default;
};

// Where the screen's picture goes in an output (a window's inside, a display), and the whole
// factor it is first enlarged by with nearest-neighbour before the one smooth step down to
// `rect` (none when `rect` is that multiple exactly).
struct Placement {
  PixelRect rect;
  int upscale = 1;
  friend bool operator==(Placement, Placement) = default;
};

// A mode that cannot be met in the output (a whole multiple that does not fit, any output
// below 640x480) falls back to fit: the picture is never cut.
[[nodiscard]] Placement PlacePicture(PixelSize output, ScaleMode mode);

// The rule for a page that may fill its screen: the automatic mode, except that a whole multiple
// which leaves more than a quarter of the largest picture of the screen's shape unused gives way
// to that picture, drawn sharp (a 1024x768 tablet gets its screen filled, not 53% of it). The
// window keeps PlacePicture's automatic mode.
[[nodiscard]] Placement PlaceFillingPicture(PixelSize output);

// What the window manager adds around a window's inside: its title bar and borders.
struct FrameBorders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The inside of the window at its opening: the largest that the mode allows within the usable
// part of the desktop (without panels, docks and the window's own frame), never below 640x480.
[[nodiscard]] PixelSize InitialWindowSize(PixelSize usable, FrameBorders borders, ScaleMode mode);

// One output pixel along one axis: the blend of two source pixels, `weight` 256ths of the
// second. The same source twice (or weight 0) is a pixel of one colour.
struct Tap {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint16_t weight = 0;
  friend bool operator==(Tap, Tap) = default;
};
inline constexpr int kTapOne = 256;

// The sharp filter along one axis: `source` pixels enlarged `upscale` times by repetition, then
// sampled linearly at `output` pixels (each output pixel's centre, as a texture is sampled).
// Where the output is at least the source's size, edges stay one pixel soft at most (one output
// pixel at most blends two neighbours), and every source pixel has an output pixel that is at
// least half its own colour.
[[nodiscard]] std::vector<Tap> SharpTaps(int output, int source, int upscale);

}  // namespace vellumar
