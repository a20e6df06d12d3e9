// Where the page's canvas shows the screen: the window's scale rule, in sizes the page lays out
// exactly.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.h"
#include "shell/scale.h"

namespace vellumar {

// The picture on the page: its size in device pixels and its place in the stage in CSS pixels.
struct PagePicture {
  // A whole multiple of the screen, each screen pixel a square block of `factor` device pixels;
  // otherwise the screen is enlarged `factor` times by nearest neighbour and brought down to
  // `size` in one smooth step.
  bool whole = false;
  int factor = 1;
  PixelSize size;
  // The top left corner, centred at whole CSS pixels (whole device pixels too at a whole ratio).
  int css_left = 0;
  int css_top = 0;
  friend bool operator==(const PagePicture&, const PagePicture&) = default;
};

// The picture for a stage of `stage_css` CSS pixels at `ratio` device pixels a CSS pixel: the
// largest whole multiple from two up where it uses at least three quarters of the room, else the
// largest 4:3 picture that fits (the page fills tablets and projectors, where the window keeps
// its whole multiples). The page lays boxes out in 1/64 of a CSS pixel, and a size that is not a
// whole number of those lands between device pixels, where the browser would drop or smear a
// row: so at a fractional ratio a whole multiple that cannot be laid out exactly gives way to a
// fitted picture, and a fitted one shrinks by a few pixels to a size that can.
[[nodiscard]] PagePicture PlacePagePicture(PixelSize stage_css, double ratio);

// The screen as the page's canvas takes it, a word a pixel: red, green, blue and an opaque alpha
// byte in that order in memory, whatever the machine's byte order.
using RgbaPixels = std::array<std::uint32_t, kScreenWidth * kScreenHeight>;

// Each colour number of `pixels` (its low four bits) as its palette colour in `out`.
void ScreenToRgba(const Screen::Pixels& pixels, RgbaPixels& out);

}  // namespace vellumar
