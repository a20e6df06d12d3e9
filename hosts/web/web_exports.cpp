// What the page asks of the module: the colours of the console's lines and where the picture goes,
// so the page keeps neither the palette nor the scale rule of its own.
#include <emscripten.h>

#include <cstddef>

#include "hosts/web/page_picture.h"
#include "platform/palette.h"

namespace {

vellumar::PagePicture Place(double stage_css_width, double stage_css_height, double ratio) {
  return vellumar::PlacePagePicture(
      {static_cast<int>(stage_css_width), static_cast<int>(stage_css_height)}, ratio);
}

}  // namespace

extern "C" {

// Colour number `colour` (only its low bits count) as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int vellumar_palette_rgb(int colour) {
  const auto index = static_cast<std::size_t>(colour) % vellumar::kStandardPalette.size();
  return static_cast<int>(vellumar::kStandardPalette[index].Argb() & 0xFFFFFFu);
}

// The picture in a stage of the given CSS size at `ratio` device pixels a CSS pixel, one part at
// a time (the page reads plain numbers): whether it is a whole multiple, the nearest-neighbour
// factor, its size in device pixels, its top left corner in CSS pixels.
EMSCRIPTEN_KEEPALIVE int vellumar_picture_whole(double width, double height, double ratio) {
  return Place(width, height, ratio).whole ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int vellumar_picture_factor(double width, double height, double ratio) {
  return Place(width, height, ratio).factor;
}
EMSCRIPTEN_KEEPALIVE int vellumar_picture_width(double width, double height, double ratio) {
  return Place(width, height, ratio).size.w;
}
EMSCRIPTEN_KEEPALIVE int vellumar_picture_height(double width, double height, double ratio) {
  return Place(width, height, ratio).size.h;
}
EMSCRIPTEN_KEEPALIVE int vellumar_picture_left(double width, double height, double ratio) {
  return Place(width, height, ratio).css_left;
}
EMSCRIPTEN_KEEPALIVE int vellumar_picture_top(double width, double height, double ratio) {
  return Place(width, height, ratio).css_top;
}

}  // extern "C"
