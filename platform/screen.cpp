// The screen buffer's drawing primitives: points, pattern fills, glyph rows, spans of pixels and
// clipped lines.
#include "platform/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/pixel_words.h"

namespace vellumar {

namespace {

// Line end points are 32 bits apart at most, so the raster's products need 66 bits.
__extension__ typedef __int128 Wide;

constexpr Colour kColourMask = 0x0F;

template <typename T>
T FloorDiv(T a, T b) {  // b > 0
  const T q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Whether any of the `count` pixels from `line` on differs from `word` repeated.
bool SpanDiffers(const Colour* line, std::uint64_t word, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (LoadPixels(line + i) != word) return true;
  }
  for (std::size_t k = 0; i < count; ++i, ++k) {
    if (line[i] != static_cast<Colour>(word >> (8 * k))) return true;
  }
  return false;
}

#if defined(__SSE2__)
// WriteSpan's copy with AVX2, 32 pixels at a time and the last 32 overlapping the block before,
// for spans of at least 32: whether any pixel changed.
__attribute__((target("avx2"))) bool CopyColours32(Colour* line, const Colour* from,
                                                   std::size_t count) {
  const __m256i mask = _mm256_set1_epi8(0x0F);
  __m256i differences = _mm256_setzero_si256();
  const auto copy = [&](std::size_t i) __attribute__((target("avx2"))) {
    const __m256i now =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), mask);
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i));
    differences = _mm256_or_si256(differences, _mm256_xor_si256(now, before));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), now);
  };
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) copy(i);
  if (i < count) copy(count - 32);
  return _mm256_testz_si256(differences, differences) == 0;
}
#endif

// Writes `word` repeated over the `count` pixels from `line` on.
void FillSpan(Colour* line, std::uint64_t word, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) StorePixels(line + i, word);
  for (std::size_t k = 0; i < count; ++i, ++k) line[i] = static_cast<Colour>(word >> (8 * k));
}

template <typename T>
T CeilDiv(T a, T b) {  // b > 0
  const T q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// A line of n major steps with m minor ones, 0 <= m <= n: narrows the steps [first, last] to
// those whose minor offset q(i) = floor((2*i*m + n) / 2n) lies in [q_first, q_last], and gives
// q and its remainder over 2n at the first of them; false when none is left. T holds the
// products: 64 bits for lines up to 2^30 steps (every line on the screen), 128 beyond.
template <typename T>
bool FirstVisibleStep(std::int64_t n, std::int64_t m, std::int64_t q_first, std::int64_t q_last,
                      std::int64_t& first, std::int64_t& last, std::int64_t& q,
                      std::int64_t& rest) {
  const T two_n = T{2} * n;
  if (m > 0) {
    // q(i) >= k  <=>  2*i*m + n >= 2*n*k;  q(i) <= k  <=>  2*i*m + n <= 2*n*(k + 1) - 1.
    const T two_m = T{2} * m;
    const T from_q = std::max<T>(first, CeilDiv<T>(two_n * q_first - n, two_m));
    const T to_q = std::min<T>(last, FloorDiv<T>(two_n * (q_last + 1) - n - 1, two_m));
    if (from_q > to_q) return false;
    // Both now lie within the old [first, last], so they fit 64 bits.
    first = static_cast<std::int64_t>(from_q);
    last = static_cast<std::int64_t>(to_q);
  }
  const T numerator = T{2} * first * m + n;
  q = static_cast<std::int64_t>(numerator / two_n);
  rest = static_cast<std::int64_t>(numerator % two_n);
  return true;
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

static_assert(kBlack == 0, "a new screen is black");

const Screen::Pixels& Screen::BlackPixels() {
  static const Pixels black{};  // zero-filled storage: its pages are only mapped when read
  return black;
}

#if defined(__linux__) && defined(MAP_POPULATE)
namespace {

// Buffers of screens that are gone, kept for the next screens: giving 300 KB back to the system
// costs more than making it (0.18 ms against 0.13 ms here), while at exit the system takes all
// the pages back at once for almost nothing. A few are kept; a program has two or three screens.
class SpareBuffers {
 public:
  Screen::Pixels* Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_ == 0 ? nullptr : spare_[--count_];
  }
  bool Keep(Screen::Pixels* pixels) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == spare_.size()) return false;
    spare_[count_++] = pixels;
    return true;
  }

 private:
  std::mutex mutex_;
  std::array<Screen::Pixels*, 4> spare_{};
  std::size_t count_ = 0;
};

// Never destroyed: the buffers it holds at exit go back with the rest of the process.
SpareBuffers& Spares() {
  static auto* spares = new SpareBuffers;
  return *spares;
}

}  // namespace
#endif

// Every page of a new buffer costs a fault when first written. Where the system can hand over
// pages already made and zeroed in one call (Linux), that costs about half as much, and black
// needs no writing at all; a spare buffer costs no fault at all. Elsewhere, or should the call
// fail, the buffer comes from the heap and its pages come one fault at a time.
Screen::PixelsPointer Screen::NewPixels(bool black) {
#if defined(__linux__) && defined(MAP_POPULATE)
  if (Pixels* spare = Spares().Take()) {
    if (black) spare->fill(kBlack);
    return PixelsPointer(spare, ScreenPixelsRelease{true});
  }
  void* pages = mmap(nullptr, sizeof(Pixels), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pages != MAP_FAILED) return PixelsPointer(new (pages) Pixels, ScreenPixelsRelease{true});
#endif
  PixelsPointer pixels(new Pixels, ScreenPixelsRelease{false});
  if (black) pixels->fill(kBlack);
  return pixels;
}

void ScreenPixelsRelease::operator()(Screen::Pixels* pixels) const {
#if defined(__linux__) && defined(MAP_POPULATE)
  if (mapped) {
    if (!Spares().Keep(pixels)) munmap(pixels, sizeof(Screen::Pixels));
    return;
  }
#endif
  delete pixels;
}

// The new buffer is left uninitialised: every row is copied into it below.
Screen::Screen(const Screen& other) : pixels_(NewPixels(false)), generation_(other.generation_) {
  const Pixels& from = other.pixels();
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    std::memcpy(&(*pixels_)[y * kScreenWidth], &from[y * kScreenWidth], kScreenWidth);
  }
}

Screen& Screen::operator=(const Screen& other) {
  if (this == &other) return *this;
  if (!pixels_) return *this = Screen(other);
  Pixels& pixels = *pixels_;
  const Pixels& from = other.pixels();
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    Colour* row = &pixels[y * kScreenWidth];
    const Colour* source = &from[y * kScreenWidth];
    if (std::memcmp(row, source, kScreenWidth) != 0) std::memcpy(row, source, kScreenWidth);
  }
  generation_ = other.generation_;
  return *this;
}

Screen::Screen(Screen&& other) noexcept
    : pixels_(std::move(other.pixels_)), generation_(other.generation_) {
  ++other.generation_;  // it is black now
}

Screen& Screen::operator=(Screen&& other) noexcept {
  if (this == &other) return *this;
  pixels_ = std::move(other.pixels_);
  generation_ = other.generation_;
  ++other.generation_;
  return *this;
}

void Screen::Plot(std::int32_t x, std::int32_t y, Colour colour) {
  if (!kScreenRect.Contains({x, y})) return;
  Colour& pixel = Storage()[Index(x, y)];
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
  const auto width = static_cast<std::size_t>(visible.width());
  // Each pattern row the rectangle uses, laid out once as it appears on the screen from
  // visible.left on; then every screen row is one comparison and, where it differs, one copy.
  const std::size_t rows_used =
      std::min<std::size_t>(8, static_cast<std::size_t>(visible.height()));
  std::array<std::array<Colour, kScreenWidth + 8>, 8> lines;
  for (std::size_t k = 0; k < rows_used; ++k) {
    const std::size_t r = static_cast<std::size_t>(visible.top + static_cast<std::int32_t>(k)) % 8;
    Colour cells[16];
    for (unsigned b = 0; b < 16; ++b) cells[b] = (pattern[r] & (0x80u >> (b & 7))) ? ink : paper;
    FillSpan(lines[r].data(), LoadPixels(cells + (visible.left & 7)), width);
  }
  Pixels& pixels = Storage();
  bool changed = false;
  for (std::int32_t y = visible.top; y <= visible.bottom; ++y) {
    const Colour* want = lines[static_cast<std::size_t>(y) % 8].data();
    Colour* line = &pixels[Index(visible.left, y)];
    // A row that already shows the pattern is left alone: clearing a fresh screen, or filling
    // the same box again, writes nothing.
    if (std::memcmp(line, want, width) == 0) continue;
    std::memcpy(line, want, width);
    changed = true;
  }
  if (changed) ++generation_;
}

void Screen::InkRows8(std::int32_t x, std::int32_t y, const std::uint8_t* rows, std::size_t count,
                      Colour colour) {
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t bottom = std::min<std::int64_t>(
      std::int64_t{y} + static_cast<std::int64_t>(count) - 1, kScreenHeight - 1);
  const Colour ink = colour & kColourMask;
  if (x >= 0 && x <= kScreenWidth - 8) {
    // One change counted for the whole glyph, rather than one per row.
    bool changed = false;
    const std::uint64_t inks = ink * kEveryByte;
    for (std::int64_t row = top; row <= bottom; ++row) {
      const std::uint8_t bits = rows[row - y];
      if (bits == 0) continue;
      Colour* at = &Storage()[Index(x, static_cast<std::int32_t>(row))];
      const std::uint64_t mask = kSpreadBits[bits] * 0xFF;
      const std::uint64_t before = LoadPixels(at);
      const std::uint64_t after = (before & ~mask) | (inks & mask);
      if (after != before) {
        StorePixels(at, after);
        changed = true;
      }
    }
    if (changed) ++generation_;
    return;
  }
  // Across the left or right edge: pixel by pixel, in 64 bits so that no column wraps.
  for (std::int64_t row = top; row <= bottom; ++row) {
    const std::uint8_t bits = rows[row - y];
    for (int k = 0; k < 8; ++k) {
      const std::int64_t column = std::int64_t{x} + k;
      if ((bits & (0x80u >> k)) && column >= 0 && column < kScreenWidth) {
        Plot(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row), ink);
      }
    }
  }
}

namespace {

// The columns [first, last] of the span of `count` pixels from x on that fall on the screen, as
// offsets into the span; false when none does.
bool VisibleColumns(std::int64_t x, std::int64_t y, std::size_t count, std::int64_t& first,
                    std::int64_t& last) {
  if (y < 0 || y >= kScreenHeight || count == 0) return false;
  first = std::max<std::int64_t>(0, -x);
  last = std::min<std::int64_t>(static_cast<std::int64_t>(count) - 1, kScreenWidth - 1 - x);
  return first <= last;
}

}  // namespace

void Screen::ReadSpan(std::int64_t x, std::int64_t y, Colour* out, std::size_t count) const {
  if (count == 0) return;
  std::int64_t first = 0;
  std::int64_t last = -1;
  if (!VisibleColumns(x, y, count, first, last)) {
    std::memset(out, kBlack, count);
    return;
  }
  const auto before = static_cast<std::size_t>(first);
  const auto inside = static_cast<std::size_t>(last - first + 1);
  std::memset(out, kBlack, before);
  std::memcpy(out + before,
              &pixels()[Index(static_cast<std::int32_t>(x + first), static_cast<std::int32_t>(y))],
              inside);
  std::memset(out + before + inside, kBlack, count - before - inside);
}

void Screen::WriteSpan(std::int64_t x, std::int64_t y, const Colour* in, std::size_t count) {
  std::int64_t first = 0;
  std::int64_t last = -1;
  if (!VisibleColumns(x, y, count, first, last)) return;
  Colour* line =
      &Storage()[Index(static_cast<std::int32_t>(x + first), static_cast<std::int32_t>(y))];
  const Colour* from = in + first;
  const auto n = static_cast<std::size_t>(last - first + 1);
  // Sixteen pixels at a time, in the compiler's portable vector type. A span that is not a
  // multiple of sixteen ends with the last sixteen pixels, overlapping the block before: the
  // pixels written twice get the same colour, and the second time they already match.
  typedef std::uint8_t Pixels16 __attribute__((vector_size(16)));
  const auto write16 = [&](std::size_t i, Pixels16& differences) {
    Pixels16 now;
    Pixels16 before;
    std::memcpy(&now, from + i, sizeof now);
    std::memcpy(&before, line + i, sizeof before);
    now &= kColourMask;
    differences |= now ^ before;
    std::memcpy(line + i, &now, sizeof now);
  };
  std::uint64_t difference = 0;
  const VectorPaths& paths = VectorPathsInUse();
#if defined(__SSE2__)
  if (n >= 32 && paths.avx2) {
    if (CopyColours32(line, from, n)) ++generation_;
    return;
  }
#endif
  if (n >= 16 && paths.vector_types) {
    Pixels16 differences{};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) write16(i, differences);
    if (i < n) write16(n - 16, differences);
    difference = LoadPixels(reinterpret_cast<const std::uint8_t*>(&differences)) |
                 LoadPixels(reinterpret_cast<const std::uint8_t*>(&differences) + 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const Colour c = from[i] & kColourMask;
      difference |= line[i] ^ c;
      line[i] = c;
    }
  }
  if (difference != 0) ++generation_;
}

Rect Screen::VisiblePart(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const std::int64_t left = std::max<std::int64_t>(std::min(x1, x2), 0);
  const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2), 0);
  const std::int64_t right = std::min<std::int64_t>(std::max(x1, x2), kScreenWidth - 1);
  const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2), kScreenHeight - 1);
  if (left > right || top > bottom) return Rect{};
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
              static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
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
  constexpr std::int64_t kNarrowSteps = std::int64_t{1} << 30;
  std::int64_t q = 0;
  std::int64_t rest = 0;
  const bool visible =
      n < kNarrowSteps ? FirstVisibleStep<std::int64_t>(n, m, q_first, q_last, first, last, q, rest)
                       : FirstVisibleStep<Wide>(n, m, q_first, q_last, first, last, q, rest);
  if (!visible) return;
  const Colour c = colour & kColourMask;
  if (m == 0 && x_major) {
    // A level line is one span of its row: the frames of the boxes and the axis.
    const std::int64_t a = major_start + major_sign * first;
    const std::int64_t b = major_start + major_sign * last;
    const auto count = static_cast<std::size_t>(std::max(a, b) - std::min(a, b) + 1);
    const auto row = static_cast<std::int32_t>(minor_start);
    Colour* span = &Storage()[Index(static_cast<std::int32_t>(std::min(a, b)), row)];
    if (SpanDiffers(span, c * kEveryByte, count)) {
      std::memset(span, c, count);
      ++generation_;
    }
    return;
  }
  // The pixel's place in the buffer moves by one of two fixed steps: the major one every step,
  // the minor one whenever the remainder reaches 2n. Every step from `first` to `last` is on
  // the screen; the place past the last one is never used.
  Pixels& pixels = Storage();
  const std::int64_t row_step = kScreenWidth;
  const std::int64_t major_step = x_major ? major_sign : major_sign * row_step;
  const std::int64_t minor_step = x_major ? minor_sign * row_step : minor_sign;
  const auto first_major = static_cast<std::int32_t>(major_start + major_sign * first);
  const auto first_minor = static_cast<std::int32_t>(minor_start + minor_sign * q);
  auto at = static_cast<std::int64_t>(x_major ? Index(first_major, first_minor)
                                              : Index(first_minor, first_major));
  const std::int64_t two_m = 2 * m;
  const std::int64_t two_n = 2 * n;
  bool changed = false;
  for (std::int64_t i = first; i <= last; ++i) {
    Colour& pixel = pixels[static_cast<std::size_t>(at)];
    if (pixel != c) {
      pixel = c;
      changed = true;
    }
    at += major_step;
    rest += two_m;
    if (rest >= two_n) {
      rest -= two_n;
      at += minor_step;
    }
  }
  if (changed) ++generation_;
}

}  // namespace vellumar
