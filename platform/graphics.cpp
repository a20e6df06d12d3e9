// The BGI-like graphics operations: drawing state, lines, bars, saved images and the 8x8 text.
#include "platform/graphics.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/host.h"
#include "platform/pixel_words.h"

namespace vellumar {

namespace {

constexpr std::size_t kImageHeaderBytes = 6;
constexpr std::size_t kImagePlanes = 4;
constexpr std::size_t kPixelsPerByte = 8;
constexpr int kBuiltinGlyphSize = 8;

std::size_t PlaneBytes(std::uint64_t width) {
  return static_cast<std::size_t>((width + kPixelsPerByte - 1) / kPixelsPerByte);
}

std::size_t ImageBytes(std::uint64_t width, std::uint64_t height) {
  return kImageHeaderBytes + kImagePlanes * PlaneBytes(width) * static_cast<std::size_t>(height);
}

void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

#if defined(__SSE2__)
void StorePlaneBytes(std::uint8_t* at, int mask) {
  const auto bytes = static_cast<std::uint16_t>(mask);
  std::memcpy(at, &bytes, sizeof bytes);
}
#endif

#if defined(__SSE2__)
// Sixteen pixels of `v` into two bytes of each plane: the top bit of each byte after a shift is
// one plane's bit, and movemask collects sixteen of them. `v` holds each group of eight pixels
// in reverse, so that a group's leftmost pixel lands in bit 7 of its byte.
inline void StoreReversedPlanes(__m128i v, std::uint8_t* out, std::size_t stride) {
  StorePlaneBytes(out, _mm_movemask_epi8(_mm_slli_epi16(v, 7)));
  StorePlaneBytes(out + stride, _mm_movemask_epi8(_mm_slli_epi16(v, 6)));
  StorePlaneBytes(out + 2 * stride, _mm_movemask_epi8(_mm_slli_epi16(v, 5)));
  StorePlaneBytes(out + 3 * stride, _mm_movemask_epi8(_mm_slli_epi16(v, 4)));
}

// With SSSE3 one byte shuffle reverses the groups; without it two word shuffles and a byte swap.
__attribute__((target("ssse3"))) std::size_t PackPairsSsse3(const Colour* pixels,
                                                            std::size_t groups, std::uint8_t* out,
                                                            std::size_t stride) {
  const __m128i reverse = _mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  std::size_t j = 0;
  for (; j + 2 <= groups; j += 2) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + j * kPixelsPerByte));
    StoreReversedPlanes(_mm_shuffle_epi8(v, reverse), out + j, stride);
  }
  return j;
}

std::size_t PackPairsSse2(const Colour* pixels, std::size_t groups, std::uint8_t* out,
                          std::size_t stride) {
  std::size_t j = 0;
  for (; j + 2 <= groups; j += 2) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + j * kPixelsPerByte));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    v = _mm_or_si128(_mm_srli_epi16(v, 8), _mm_slli_epi16(v, 8));
    StoreReversedPlanes(v, out + j, stride);
  }
  return j;
}
#endif

#if defined(__SSE2__)
// With AVX2 four groups at a time, the same way as PackPairsSsse3: the shuffle works within each
// half of the register, and the mask gives the four groups' bytes of one plane in order.
__attribute__((target("avx2"))) std::size_t PackQuadsAvx2(const Colour* pixels, std::size_t groups,
                                                          std::uint8_t* out, std::size_t stride) {
  const __m256i reverse = _mm256_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                          9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  const auto store = [](std::uint8_t* at, int mask) {
    const auto bytes = static_cast<std::uint32_t>(mask);
    std::memcpy(at, &bytes, sizeof bytes);
  };
  std::size_t j = 0;
  for (; j + 4 <= groups; j += 4) {
    const __m256i v = _mm256_shuffle_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + j * kPixelsPerByte)), reverse);
    store(out + j, _mm256_movemask_epi8(_mm256_slli_epi16(v, 7)));
    store(out + stride + j, _mm256_movemask_epi8(_mm256_slli_epi16(v, 6)));
    store(out + 2 * stride + j, _mm256_movemask_epi8(_mm256_slli_epi16(v, 5)));
    store(out + 3 * stride + j, _mm256_movemask_epi8(_mm256_slli_epi16(v, 4)));
  }
  return j;
}

#endif

// `groups` groups of eight pixels into four bit planes `stride` bytes apart, eight pixels a byte,
// bit 7 the leftmost. The widest way the processor has goes first, and the groups it leaves
// over take the narrower ones, so rows of the lengths that leave groups over also run (and test)
// the narrower ways.
void PackRow(const Colour* pixels, std::size_t groups, std::uint8_t* out, std::size_t stride) {
  std::size_t j = 0;
#if defined(__SSE2__)
  const VectorPaths& paths = VectorPathsInUse();
  if (paths.avx2) j = PackQuadsAvx2(pixels, groups, out, stride);
  if (paths.ssse3) {
    j += PackPairsSsse3(pixels + j * kPixelsPerByte, groups - j, out + j, stride);
  } else if (paths.sse2) {
    j += PackPairsSse2(pixels + j * kPixelsPerByte, groups - j, out + j, stride);
  }
#endif
  for (; j < groups; ++j) {
    const std::uint64_t group = LoadPixels(pixels + j * kPixelsPerByte);
    out[j] = GatherPlane(group, 0);
    out[stride + j] = GatherPlane(group, 1);
    out[2 * stride + j] = GatherPlane(group, 2);
    out[3 * stride + j] = GatherPlane(group, 3);
  }
}

// Entry b of table p: the colour bits that plane p's byte b gives its eight pixels.
constexpr auto kPlaneBits = [] {
  std::array<std::array<std::uint64_t, 256>, kImagePlanes> table{};
  for (std::size_t plane = 0; plane < kImagePlanes; ++plane) {
    for (std::size_t bits = 0; bits < 256; ++bits) table[plane][bits] = kSpreadBits[bits] << plane;
  }
  return table;
}();

#if defined(__SSE2__)
// One plane's colour bit for the 32 pixels of its four bytes at `at`: each byte goes to the
// eight pixels of its group, each pixel keeps its own bit, and a set bit becomes `colour_bit`.
__attribute__((target("avx2"), always_inline)) inline __m256i PlaneBits(const std::uint8_t* at,
                                                                        __m256i spread, __m256i bit,
                                                                        __m256i colour_bit) {
  std::uint32_t four;
  std::memcpy(&four, at, sizeof four);
  const __m256i spread_bits =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(four)), spread);
  return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(spread_bits, bit), bit), colour_bit);
}

// Four groups at a time with AVX2: each plane's four bytes go to every byte of their group, the
// byte keeps its pixel's bit, and a set bit becomes the plane's colour bit. Returns the number of
// groups done from `first` on.
__attribute__((target("avx2"))) std::size_t UnpackQuadsAvx2(const std::uint8_t* planes,
                                                            std::size_t bytes, std::size_t first,
                                                            std::size_t last, Colour* out) {
  // The shuffle works within each half: the low half spreads bytes 0 and 1, the high half
  // bytes 2 and 3 of its own copy.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                          2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
  const __m256i bit0 = _mm256_set1_epi8(1);
  const __m256i bit1 = _mm256_set1_epi8(2);
  const __m256i bit2 = _mm256_set1_epi8(4);
  const __m256i bit3 = _mm256_set1_epi8(8);
  std::size_t j = first;
  for (; j + 3 <= last; j += 4, out += 4 * kPixelsPerByte) {
    const __m256i colours =
        _mm256_or_si256(_mm256_or_si256(PlaneBits(planes + j, spread, bit, bit0),
                                        PlaneBits(planes + bytes + j, spread, bit, bit1)),
                        _mm256_or_si256(PlaneBits(planes + 2 * bytes + j, spread, bit, bit2),
                                        PlaneBits(planes + 3 * bytes + j, spread, bit, bit3)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), colours);
  }
  return j - first;
}
#endif

// The groups of eight pixels `first` to `last` of a row from its four bit planes of `bytes`
// bytes each, into `out`.
void UnpackRow(const std::uint8_t* planes, std::size_t bytes, std::size_t first, std::size_t last,
               Colour* out) {
#if defined(__SSE2__)
  if (VectorPathsInUse().avx2) {
    const std::size_t done = UnpackQuadsAvx2(planes, bytes, first, last, out);
    first += done;
    out += done * kPixelsPerByte;
  }
#endif
  const std::uint8_t* plane0 = planes;
  const std::uint8_t* plane1 = planes + bytes;
  const std::uint8_t* plane2 = planes + 2 * bytes;
  const std::uint8_t* plane3 = planes + 3 * bytes;
  for (std::size_t j = first; j <= last; ++j, out += kPixelsPerByte) {
    StorePixels(out, kPlaneBits[0][plane0[j]] | kPlaneBits[1][plane1[j]] |
                         kPlaneBits[2][plane2[j]] | kPlaneBits[3][plane3[j]]);
  }
}

}  // namespace

void Graphics::InitGraph() {
  host_.GraphicsMode(true);
  graphics_mode_ = true;
  screen_.FillRect(kScreenRect, kSolidPattern, kBlack, kBlack);
  colour_ = kWhite;
  current_ = {0, 0};
  fill_pattern_ = kSolidPattern;
  fill_colour_ = kWhite;
  user_pattern_ = kSolidPattern;
}

void Graphics::CloseGraph() {
  host_.GraphicsMode(false);
  graphics_mode_ = false;
}

void Graphics::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  screen_.DrawLine({x1, y1}, {x2, y2}, colour_);
}

void Graphics::LineTo(std::int32_t x, std::int32_t y) {
  screen_.DrawLine(current_, {x, y}, colour_);
  current_ = {x, y};
}

void Graphics::SetFillStyle(int style, Colour colour) {
  // Changed from the DOS version: the library's hatch styles are not drawn; the program only
  // asks for the solid style, and any other style number fills solid as well.
  (void)style;
  fill_pattern_ = kSolidPattern;
  fill_colour_ = colour & 0x0F;
}

void Graphics::SetFillPattern(const FillPattern& pattern, Colour colour) {
  user_pattern_ = pattern;
  fill_pattern_ = pattern;
  fill_colour_ = colour & 0x0F;
}

void Graphics::Bar(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  screen_.FillRect(Rect::FromCorners(x1, y1, x2, y2), fill_pattern_, fill_colour_, kBlack);
}

void Graphics::PutPixel(std::int32_t x, std::int32_t y, Colour colour) {
  screen_.Plot(x, y, colour);
}

std::size_t Graphics::ImageSize(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2) {
  const Rect r = Rect::FromCorners(x1, y1, x2, y2);
  // Computed in 64 bits: corners far apart must not wrap the width.
  const auto width = static_cast<std::uint64_t>(std::int64_t{r.right} - r.left + 1);
  const auto height = static_cast<std::uint64_t>(std::int64_t{r.bottom} - r.top + 1);
  return ImageBytes(width, height);
}

// Layout: width - 1 and height - 1 as little-endian words, two reserved bytes, then for every
// row the bit planes 0 to 3, each (width + 7) / 8 bytes with bit 7 the leftmost pixel.
void Graphics::GetImage(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        HeapBlock& image) const {
  const Rect r = Rect::FromCorners(x1, y1, x2, y2);
  const std::int64_t width = std::int64_t{r.right} - r.left + 1;
  const std::int64_t height = std::int64_t{r.bottom} - r.top + 1;
  // Changed from the DOS version: a block too small for the rectangle is left alone rather than
  // written past its end. The header holds 16-bit sizes, so larger rectangles are refused too.
  if (width > 0x10000 || height > 0x10000) return;
  if (image.data() == nullptr || image.size() < ImageBytes(width, height)) return;

  std::uint8_t* out = image.data();
  PutWord(out, static_cast<std::uint16_t>(width - 1));
  PutWord(out + 2, static_cast<std::uint16_t>(height - 1));
  PutWord(out + 4, 0);
  out += kImageHeaderBytes;
  const std::size_t plane_bytes = PlaneBytes(width);
  // Rows wholly on the screen are packed where they lie, but for a last group of fewer than
  // eight pixels. Other rows are read with the screen's clipping first, off-screen pixels black.
  // Either way the pixels past the right edge are black, so the unused low bits of each row's
  // last plane bytes are 0.
  const Rect visible = Screen::VisiblePart(r.left, r.top, r.right, r.bottom);
  const bool whole_rows = !visible.empty() && visible.left == r.left && visible.right == r.right;
  const auto whole_groups = static_cast<std::size_t>(width) / kPixelsPerByte;
  const auto last_pixels = static_cast<std::size_t>(width) % kPixelsPerByte;
  std::vector<Colour> row(plane_bytes * kPixelsPerByte, kBlack);
  for (std::int64_t i = 0; i < height; ++i) {
    const std::int64_t y = std::int64_t{r.top} + i;
    if (whole_rows && y >= visible.top && y <= visible.bottom) {
      const Colour* line = screen_.pixels().data() + y * kScreenWidth + r.left;
      PackRow(line, whole_groups, out, plane_bytes);
      if (last_pixels != 0) {
        Colour last[kPixelsPerByte] = {};
        std::memcpy(last, line + whole_groups * kPixelsPerByte, last_pixels);
        PackRow(last, 1, out + whole_groups, plane_bytes);
      }
    } else {
      screen_.ReadSpan(r.left, y, row.data(), static_cast<std::size_t>(width));
      PackRow(row.data(), plane_bytes, out, plane_bytes);
    }
    out += kImagePlanes * plane_bytes;
  }
}

void Graphics::PutImage(std::int32_t x, std::int32_t y, const HeapBlock& image) {
  if (image.data() == nullptr || image.size() < kImageHeaderBytes) return;
  const std::uint8_t* in = image.data();
  const std::int64_t width = std::int64_t{GetWord(in)} + 1;
  const std::int64_t height = std::int64_t{GetWord(in + 2)} + 1;
  // A header that promises more rows than the block holds is not trusted.
  if (image.size() < ImageBytes(width, height)) return;
  in += kImageHeaderBytes;
  const std::size_t plane_bytes = PlaneBytes(width);
  const std::size_t row_bytes = kImagePlanes * plane_bytes;
  const Rect visible =
      Screen::VisiblePart(x, y, std::int64_t{x} + width - 1, std::int64_t{y} + height - 1);
  if (visible.empty()) return;
  // Only the groups of eight that hold visible columns are unpacked.
  const auto first_column = static_cast<std::size_t>(visible.left - std::int64_t{x});
  const auto last_column = static_cast<std::size_t>(visible.right - std::int64_t{x});
  const std::size_t first_byte = first_column / kPixelsPerByte;
  const std::size_t last_byte = last_column / kPixelsPerByte;
  std::vector<Colour> row((last_byte - first_byte + 1) * kPixelsPerByte);
  for (std::int32_t py = visible.top; py <= visible.bottom; ++py) {
    UnpackRow(in + static_cast<std::size_t>(py - std::int64_t{y}) * row_bytes, plane_bytes,
              first_byte, last_byte, row.data());
    screen_.WriteSpan(visible.left, py, row.data() + (first_column - first_byte * kPixelsPerByte),
                      static_cast<std::size_t>(visible.width()));
  }
}

void Graphics::OutTextXY(std::int32_t x, std::int32_t y, std::string_view text) {
  std::int64_t pen = x;
  for (const char ch : text) {
    // Glyphs past the 32-bit range are far off the screen; the screen clips the rest.
    if (pen > std::numeric_limits<std::int32_t>::max() - kBuiltinGlyphSize) return;
    const auto& glyph = kBuiltinFont8x8[static_cast<unsigned char>(ch)];
    screen_.InkRows8(static_cast<std::int32_t>(pen), y, glyph, kBuiltinGlyphSize, colour_);
    pen += kBuiltinGlyphSize;
  }
}

}  // namespace vellumar
