// The BGI-like graphics services over the screen buffer: the drawing state and its operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/heap.h"
#include "platform/screen.h"

namespace vellumar {

class Host;

// Coordinates are taken as 32-bit values so that points far off the screen keep their place;
// everything is clipped by the screen buffer.
class Graphics {
 public:
  Graphics(Screen& screen, Host& host) : screen_(screen), host_(host) {}

  // Enters graphics mode: black screen, colour 15, current point (0, 0), solid white fill,
  // user fill pattern all bits set.
  void InitGraph();
  void CloseGraph();
  [[nodiscard]] bool graphics_mode() const { return graphics_mode_; }

  void SetColor(Colour colour) { colour_ = colour & 0x0F; }
  [[nodiscard]] Colour colour() const { return colour_; }
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void MoveTo(std::int32_t x, std::int32_t y) { current_ = {x, y}; }
  void LineTo(std::int32_t x, std::int32_t y);
  [[nodiscard]] Point current_point() const { return current_; }

  // Style 1 is solid; the program uses no other predefined style.
  void SetFillStyle(int style, Colour colour);
  void GetFillPattern(FillPattern& pattern) const { pattern = user_pattern_; }
  void SetFillPattern(const FillPattern& pattern, Colour colour);
  void Bar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void PutPixel(std::int32_t x, std::int32_t y, Colour colour);

  // Bytes of a saved rectangle: a 6-byte header, then per row four bit planes of (w + 7) / 8 bytes.
  [[nodiscard]] static std::size_t ImageSize(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                             std::int32_t y2);
  void GetImage(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                HeapBlock& image) const;
  // Mode 0 (copy) only: the rectangle comes back exactly as saved.
  void PutImage(std::int32_t x, std::int32_t y, const HeapBlock& image);

  // The built-in 8x8 font in the current colour, top-left corner at (x, y), 8 pixels a byte.
  void OutTextXY(std::int32_t x, std::int32_t y, std::string_view text);

  [[nodiscard]] Screen& screen() { return screen_; }
  [[nodiscard]] const Screen& screen() const { return screen_; }

 private:
  Screen& screen_;
  Host& host_;
  bool graphics_mode_ = false;
  Colour colour_ = kWhite;
  Point current_{};
  FillPattern fill_pattern_ = kSolidPattern;
  Colour fill_colour_ = kWhite;
  FillPattern user_pattern_ = kSolidPattern;
};

// The glyphs of the built-in 8x8 font, row 0 first, bit 7 the leftmost pixel.
extern const std::uint8_t kBuiltinFont8x8[256][8];

}  // namespace vellumar
