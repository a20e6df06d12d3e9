// The page's picture placement: the window's rule on the device pixels of the stage, kept to sizes
// the browser's layout can hold exactly.
#include "hosts/web/page_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/palette.h"
#include "platform/screen.h"

namespace vellumar {

namespace {

// The screen's 4:3 shape in whole units: a picture of `unit` is 4*unit by 3*unit pixels.
constexpr int kShapeUnit = std::gcd(kScreenWidth, kScreenHeight);
constexpr int kUnitsAcross = kScreenWidth / kShapeUnit;
constexpr int kUnitsDown = kScreenHeight / kShapeUnit;
// The browser places boxes in 1/64 of a CSS pixel.
constexpr double kLayoutUnitsPerCssPixel = 64;
// A size this close to a whole number of layout units is one: the division by the ratio is
// not exact in binary.
constexpr double kLayoutRounding = 1e6;
// How far below the largest fitting unit the search for one the layout holds goes.
constexpr int kUnitsTried = 64;

// Whether `device` pixels are a whole number of layout units at `ratio`.
bool LaidOutExactly(int device, double ratio) {
  const double units =
      std::round(device / ratio * kLayoutUnitsPerCssPixel * kLayoutRounding) / kLayoutRounding;
  return units == std::trunc(units);
}

bool IsWholeMultiple(const Placement& placement) {
  return placement.rect.w == kScreenWidth * placement.upscale &&
         placement.rect.h == kScreenHeight * placement.upscale;
}

// The largest 4:3 picture of whole units within `device` whose sides the layout holds exactly;
// the largest of all when none of the nearest sizes is.
PixelSize ExactShapeWithin(PixelSize device, double ratio) {
  const int largest = std::max(1, std::min(device.w / kUnitsAcross, device.h / kUnitsDown));
  int unit = largest;
  for (int u = largest; u > 0 && u > largest - kUnitsTried; --u) {
    if (LaidOutExactly(kUnitsAcross * u, ratio) && LaidOutExactly(kUnitsDown * u, ratio)) {
      unit = u;
      break;
    }
  }
  return {kUnitsAcross * unit, kUnitsDown * unit};
}

// The palette's colours as canvas words, made once.
std::array<std::uint32_t, kStandardPalette.size()> RgbaPalette() {
  std::array<std::uint32_t, kStandardPalette.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Rgb& rgb = kStandardPalette[i];
    const std::array<std::uint8_t, 4> bytes = {rgb.red, rgb.green, rgb.blue, 0xFF};
    std::memcpy(&words[i], bytes.data(), bytes.size());
  }
  return words;
}

constexpr std::uint8_t kColourBits = kStandardPalette.size() - 1;

}  // namespace

void ScreenToRgba(const Screen::Pixels& pixels, RgbaPixels& out) {
  static const auto palette = RgbaPalette();
  for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = palette[pixels[i] & kColourBits];
}

PagePicture PlacePagePicture(PixelSize stage_css, double ratio) {
  const PixelSize device{static_cast<int>(std::floor(stage_css.w * ratio)),
                         static_cast<int>(std::floor(stage_css.h * ratio))};
  Placement placement = PlaceFillingPicture(device);
  const bool exact = IsWholeMultiple(placement) && LaidOutExactly(placement.rect.w, ratio) &&
                     LaidOutExactly(placement.rect.h, ratio);
  if (!exact)
    placement = PlacePicture(ExactShapeWithin(device, ratio), ScaleMode{ScaleKind::kFit, 0});

  PagePicture picture;
  // A fitted picture of the screen's own size is the screen one to one. Any other is drawn at
  // its size on the page's canvas, also one that is a whole multiple the layout cannot hold.
  picture.whole = exact || (placement.rect.w == kScreenWidth && placement.rect.h == kScreenHeight);
  picture.factor = placement.upscale;
  picture.size = {placement.rect.w, placement.rect.h};
  picture.css_left =
      std::max(0, static_cast<int>(std::floor((stage_css.w - picture.size.w / ratio) / 2)));
  picture.css_top =
      std::max(0, static_cast<int>(std::floor((stage_css.h - picture.size.h / ratio) / 2)));
  return picture;
}

}  // namespace vellumar
