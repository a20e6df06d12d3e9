// The scale modes' arithmetic: picture placement, the window's opening size, the sharp filter.
#include "shell/scale.h"

#include <algorithm>

#include "platform/screen.h"

namespace vellumar {

namespace {

// The largest picture of the screen's 4:3 shape within `size`.
PixelSize FitSize(PixelSize size) {
  if (static_cast<long long>(size.w) * kScreenHeight >=
      static_cast<long long>(size.h) * kScreenWidth) {
    return {static_cast<int>(static_cast<long long>(size.h) * kScreenWidth / kScreenHeight),
            size.h};
  }
  return {size.w, static_cast<int>(static_cast<long long>(size.w) * kScreenHeight / kScreenWidth)};
}

// The share of the largest picture a whole multiple must use on a page that may fill its screen.
constexpr long long kFillingNumerator = 3;
constexpr long long kFillingDenominator = 4;

int WholeFactorThatFits(PixelSize size) {
  return std::max(0, std::min(size.w / kScreenWidth, size.h / kScreenHeight));
}

// The picture's size in an output of `size` under `mode`, and its nearest-neighbour factor.
Placement SizePicture(PixelSize size, ScaleMode mode) {
  const int fits = WholeFactorThatFits(size);
  int whole = 0;
  switch (mode.kind) {
    case ScaleKind::kAuto:
      whole = fits >= 2 ? fits : 0;
      break;
    case ScaleKind::kInteger:
      whole = fits;
      break;
    case ScaleKind::kFixed:
      whole = mode.factor <= fits ? mode.factor : 0;
      break;
    case ScaleKind::kFit:
      break;
  }
  if (whole >= 1) return {{0, 0, kScreenWidth * whole, kScreenHeight * whole}, whole};
  const PixelSize fit = FitSize(size);
  // The next whole multiple at or above the picture, so that the smooth step only shrinks.
  const int upscale = std::max(
      {1, (fit.w + kScreenWidth - 1) / kScreenWidth, (fit.h + kScreenHeight - 1) / kScreenHeight});
  return {{0, 0, fit.w, fit.h}, upscale};
}

}  // namespace

std::optional<ScaleMode> ParseScaleMode(std::string_view text) {
  if (text == "integer") return ScaleMode{ScaleKind::kInteger, 0};
  if (text == "fit") return ScaleMode{ScaleKind::kFit, 0};
  if (text.empty() || text.size() > 2) return std::nullopt;
  int factor = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    factor = factor * 10 + (c - '0');
  }
  if (factor < 1 || factor > kMaxScaleFactor) return std::nullopt;
  return ScaleMode{ScaleKind::kFixed, factor};
}

Placement PlacePicture(PixelSize output, ScaleMode mode) {
  output.w = std::max(output.w, 1);
  output.h = std::max(output.h, 1);
  Placement placement = SizePicture(output, mode);
  placement.rect.w = std::max(placement.rect.w, 1);
  placement.rect.h = std::max(placement.rect.h, 1);
  placement.rect.x = (output.w - placement.rect.w) / 2;
  placement.rect.y = (output.h - placement.rect.h) / 2;
  return placement;
}

Placement PlaceFillingPicture(PixelSize output) {
  const Placement whole = PlacePicture(output, ScaleMode{ScaleKind::kAuto, 0});
  const PixelSize largest = FitSize({std::max(output.w, 1), std::max(output.h, 1)});
  const long long used = static_cast<long long>(whole.rect.w) * whole.rect.h;
  const long long room = static_cast<long long>(largest.w) * largest.h;
  // At least three quarters of the room, in whole numbers.
  if (used * kFillingDenominator >= room * kFillingNumerator) return whole;
  return PlacePicture(output, ScaleMode{ScaleKind::kFit, 0});
}

PixelSize InitialWindowSize(PixelSize usable, FrameBorders borders, ScaleMode mode) {
  const PixelSize room{usable.w - borders.left - borders.right,
                       usable.h - borders.top - borders.bottom};
  if (room.w < kScreenWidth || room.h < kScreenHeight) return {kScreenWidth, kScreenHeight};
  const Placement placement = SizePicture(room, mode);
  return {std::max(placement.rect.w, kScreenWidth), std::max(placement.rect.h, kScreenHeight)};
}

std::vector<Tap> SharpTaps(int output, int source, int upscale) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(output, 0)));
  if (output <= 0 || source <= 0) return taps;
  upscale = std::max(upscale, 1);
  const long long enlarged = static_cast<long long>(source) * upscale;
  const long long last = enlarged - 1;
  const long long twice_output = 2LL * output;
  for (int j = 0; j < output; ++j) {
    // The centre of output pixel j in enlarged pixels, less half a pixel: u = p + f.
    const long long numerator = (2LL * j + 1) * enlarged - output;
    long long p = numerator >= 0 ? numerator / twice_output : -1;
    long long rest = numerator >= 0 ? numerator % twice_output : 0;
    if (p < 0) {
      p = 0;
      rest = 0;
    }
    if (p >= last) {
      p = last;
      rest = 0;
    }
    Tap& tap = taps[static_cast<std::size_t>(j)];
    tap.first = static_cast<std::uint16_t>(p / upscale);
    tap.second = static_cast<std::uint16_t>(std::min(p + 1, last) / upscale);
    tap.weight = static_cast<std::uint16_t>(rest * kTapOne / twice_output);
    if (tap.first == tap.second || tap.weight == 0) {
      tap.second = tap.first;
      tap.weight = 0;
    }
  }
  return taps;
}

}  // namespace vellumar
