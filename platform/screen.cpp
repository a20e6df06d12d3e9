// The screen buffer's drawing primitives: points, pattern fills and clipped lines.
#include "platform/screen.h"

#include <algorithm>
#include <cstdint>

namespace vellumar {

namespace {

// Line end points are 32 bits apart at most, so the raster's products need 66 bits.
__extension__ typedef __int128 Wide;

constexpr Colour kColourMask = 0x0F;

Wide FloorDiv(Wide a, Wide b) {  // b > 0
  const Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

Wide CeilDiv(Wide a, Wide b) {  // b > 0
  const Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// The steps i (0..n) whose coordinate start + sign * i lies in [low, high].
void StepsInside(std::int64_t start, int sign, std::int64_t low, std::int64_t high,
                 std::int64_t& first, std::int64_t& last) {
  if (sign > 0) {
    first = std::max(first, low - start);
    last = std::min(last, high - start);
  } else {
    first = std::max(first, start - high);
    last = std::min(last, start - low);
  }
}

}  // namespace

void Screen::Plot(std::int32_t x, std::int32_t y, Colour colour) {
  if (!kScreenRect.Contains({x, y})) return;
  Colour& pixel = pixels_[Index(x, y)];
  const Colour c = colour & kColourMask;
  if (pixel != c) {
    pixel = c;
    ++generation_;
  }
}

void Screen::FillRect(const Rect& area, const FillPattern& pattern, Colour colour,
                      Colour background) {
  const Rect visible = area.Intersect(kScreenRect);
  if (visible.empty()) return;
  const Colour ink = colour & kColourMask;
  const Colour paper = background & kColourMask;
  Colour difference = 0;
  for (std::int32_t y = visible.top; y <= visible.bottom; ++y) {
    const std::uint8_t row = pattern[static_cast<std::size_t>(y % 8)];
    Colour cells[8];
    for (int k = 0; k < 8; ++k) cells[k] = (row & (0x80u >> k)) ? ink : paper;
    Colour* line = &pixels_[Index(0, y)];
    for (std::int32_t x = visible.left; x <= visible.right; ++x) {
      const Colour c = cells[x & 7];
      difference |= line[x] ^ c;
      line[x] = c;
    }
  }
  if (difference != 0) ++generation_;
}

// The raster: with n = |d_major| and m = |d_minor| (m <= n), step i = 0..n lights the pixel at
//   major = major_start + major_sign * i
//   minor = minor_start + minor_sign * floor((2*i*m + n) / (2*n)),
// the minor offset i*m/n rounded with halves upwards. The line is x-major when |dx| >= |dy|.
// A line and its reverse differ only at steps where i*m/n is an exact half.
// Only the steps that fall on the screen are walked: both coordinates are monotone in i, so those
// steps form one range, found in closed form, and the minor offset is carried from its first step
// on with the usual remainder.
void Screen::DrawLine(Point from, Point to, Colour colour) {
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);

  const std::int64_t major_start = x_major ? from.x : from.y;
  const std::int64_t minor_start = x_major ? from.y : from.x;
  const std::int64_t d_major = x_major ? dx : dy;
  const std::int64_t d_minor = x_major ? dy : dx;
  const int major_sign = d_major < 0 ? -1 : 1;
  const int minor_sign = d_minor < 0 ? -1 : 1;
  const std::int64_t n = d_major < 0 ? -d_major : d_major;
  const std::int64_t m = d_minor < 0 ? -d_minor : d_minor;
  const std::int64_t major_max = x_major ? kScreenWidth - 1 : kScreenHeight - 1;
  const std::int64_t minor_max = x_major ? kScreenHeight - 1 : kScreenWidth - 1;

  if (n == 0) {
    Plot(from.x, from.y, colour);
    return;
  }

  // Steps whose major coordinate is on the screen.
  std::int64_t first = 0;
  std::int64_t last = n;
  StepsInside(major_start, major_sign, 0, major_max, first, last);
  // Minor offsets q (0..m) whose minor coordinate is on the screen.
  std::int64_t q_first = 0;
  std::int64_t q_last = m;
  StepsInside(minor_start, minor_sign, 0, minor_max, q_first, q_last);
  if (first > last || q_first > q_last) return;
  // q(i) >= k  <=>  2*i*m + n >= 2*n*k;  q(i) <= k  <=>  2*i*m + n <= 2*n*(k + 1) - 1.
  if (m > 0) {
    const Wide two_n = Wide{2} * n;
    const Wide two_m = Wide{2} * m;
    const Wide from_q = std::max<Wide>(first, CeilDiv(two_n * q_first - n, two_m));
    const Wide to_q = std::min<Wide>(last, FloorDiv(two_n * (q_last + 1) - n - 1, two_m));
    if (from_q > to_q) return;
    // Both now lie within the old [first, last], so they fit 64 bits.
    first = static_cast<std::int64_t>(from_q);
    last = static_cast<std::int64_t>(to_q);
  }

  // The minor offset at the first visible step, and its remainder over 2n.
  const Wide numerator = Wide{2} * first * m + n;
  std::int64_t q = static_cast<std::int64_t>(numerator / (Wide{2} * n));
  std::int64_t rest = static_cast<std::int64_t>(numerator % (Wide{2} * n));
  const Colour c = colour & kColourMask;
  bool changed = false;
  for (std::int64_t i = first; i <= last; ++i) {
    const auto major = static_cast<std::int32_t>(major_start + major_sign * i);
    const auto minor = static_cast<std::int32_t>(minor_start + minor_sign * q);
    Colour& pixel = x_major ? pixels_[Index(major, minor)] : pixels_[Index(minor, major)];
    changed |= pixel != c;
    pixel = c;
    rest += 2 * m;
    if (rest >= 2 * n) {
      rest -= 2 * n;
      ++q;
    }
  }
  if (changed) ++generation_;
}

}  // namespace vellumar
