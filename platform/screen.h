// The 640x480 screen of colour indices: the only thing that touches pixels, and where clipping
// lives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vellumar {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// A palette index of the standard 16-colour palette; only the low four bits count.
using Colour = std::uint8_t;
inline constexpr Colour kBlack = 0;
inline constexpr Colour kBlue = 1;
inline constexpr Colour kMagenta = 5;
inline constexpr Colour kLightGrey = 7;
inline constexpr Colour kDarkGrey = 8;
inline constexpr Colour kWhite = 15;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

// A rectangle given, as the program passes it, by two corners that both belong to it.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = -1;
  std::int32_t bottom = -1;

  static constexpr Rect FromCorners(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                    std::int32_t y2) {
    return Rect{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
  }
  [[nodiscard]] constexpr bool empty() const { return right < left || bottom < top; }
  [[nodiscard]] constexpr std::int32_t width() const { return empty() ? 0 : right - left + 1; }
  [[nodiscard]] constexpr std::int32_t height() const { return empty() ? 0 : bottom - top + 1; }
  [[nodiscard]] constexpr bool Contains(Point p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  [[nodiscard]] constexpr Rect Intersect(const Rect& o) const {
    return Rect{left > o.left ? left : o.left, top > o.top ? top : o.top,
                right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Rect kScreenRect{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// An 8x8 fill pattern, one byte per row, bit 7 the leftmost pixel; a set bit draws the colour.
using FillPattern = std::array<std::uint8_t, 8>;
inline constexpr FillPattern kSolidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Gives a screen's buffer back to where it came from: the system's zeroed pages or the heap.
struct ScreenPixelsRelease {
  bool mapped = false;
  void operator()(std::array<Colour, kScreenWidth * kScreenHeight>* pixels) const;
};

class Screen {
 public:
  using Pixels = std::array<Colour, kScreenWidth * kScreenHeight>;

  Screen() = default;
  // Copies go row by row, and an assignment writes only the rows that differ: a host keeps a
  // copy of the screen at every wait, and one bulk copy of the whole buffer would be done with
  // stores that bypass the cache, several times slower.
  Screen(const Screen& other);
  Screen& operator=(const Screen& other);
  // A move hands the pixels over without touching them; the screen moved from is black again.
  // Every fresh page of a new buffer costs a fault, so a finished run's screens are moved.
  Screen(Screen&& other) noexcept;
  Screen& operator=(Screen&& other) noexcept;
  ~Screen() = default;

  [[nodiscard]] Colour At(std::int32_t x, std::int32_t y) const {
    return kScreenRect.Contains({x, y}) ? pixels()[Index(x, y)] : kBlack;
  }
  // Sets one pixel; a point off the screen is ignored.
  void Plot(std::int32_t x, std::int32_t y, Colour colour);
  // Fills the part of `area` on the screen with the pattern, anchored to screen coordinates:
  // pixel (x, y) takes `colour` where bit 7 - x%8 of row y%8 is set, else `background`.
  void FillRect(const Rect& area, const FillPattern& pattern, Colour colour, Colour background);
  // Inks `count` rows of eight pixels from (x, y) down, a glyph at once: pixel (x + k, y + r),
  // k = 0..7, where bit 7 - k of rows[r] is set; the others keep their colour. The pixels off
  // the screen are skipped.
  void InkRows8(std::int32_t x, std::int32_t y, const std::uint8_t* rows, std::size_t count,
                Colour colour);
  // Copies pixels (x .. x + count - 1, y) into `out`; those off the screen read as black.
  void ReadSpan(std::int64_t x, std::int64_t y, Colour* out, std::size_t count) const;
  // Sets pixels (x .. x + count - 1, y) from `in`; those off the screen are skipped.
  void WriteSpan(std::int64_t x, std::int64_t y, const Colour* in, std::size_t count);
  // The part of the rectangle with corners (x1, y1) and (x2, y2), both included, that lies on
  // the screen; empty when none does.
  [[nodiscard]] static Rect VisiblePart(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                        std::int64_t y2);
  // Draws the line from `from` to `to`, both end points included, lighting exactly the pixels of
  // the unclipped line that fall on the screen; the cost follows the visible part only.
  void DrawLine(Point from, Point to, Colour colour);

  [[nodiscard]] const Pixels& pixels() const { return pixels_ ? *pixels_ : BlackPixels(); }
  // Counts every change, so the platform can tell its host that there is a new picture. A copy
  // or an assignment takes the other screen's count; a screen moved from, black again, counts
  // that as a change.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  static std::size_t Index(std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }
  // What a screen reads as before its buffer is made: reading never makes one.
  static const Pixels& BlackPixels();
  // The pixels to draw on, all kBlack at first. The buffer is made when the screen is first
  // drawn on, so a screen that is only assigned to (or was moved from) costs nothing until then.
  Pixels& Storage() {
    if (!pixels_) pixels_ = NewPixels(true);
    return *pixels_;
  }
  using PixelsPointer = std::unique_ptr<Pixels, ScreenPixelsRelease>;
  // A new buffer, all kBlack when `black`, else left as it comes.
  static PixelsPointer NewPixels(bool black);

  PixelsPointer pixels_;
  std::uint64_t generation_ = 0;
};

}  // namespace vellumar
