// Eight pixels at a time: a row byte (of a glyph, a fill pattern or a bit plane, bit 7 the
// leftmost pixel) against eight screen bytes taken as one 64-bit word.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vellumar {

// The leftmost of eight pixels is the word's lowest byte, as it lies in memory.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Byte k of the word is 1 where bit 7 - k of the index is set.
inline constexpr std::array<std::uint64_t, 256> kSpreadBits = [] {
  std::array<std::uint64_t, 256> table{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned k = 0; k < 8; ++k) {
      if (bits & (0x80u >> k)) table[bits] |= std::uint64_t{1} << (8 * k);
    }
  }
  return table;
}();

// Bit 7 - k of the result is bit `plane` of byte k: one bit plane of eight pixels. The multiply
// moves bit 0 of byte k to bit 63 - k without the partial products meeting in the top byte.
[[nodiscard]] constexpr std::uint8_t GatherPlane(std::uint64_t pixels, unsigned plane) {
  return static_cast<std::uint8_t>((((pixels >> plane) & kEveryByte) * 0x8040201008040201) >> 56);
}

[[nodiscard]] inline std::uint64_t LoadPixels(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline void StorePixels(std::uint8_t* at, std::uint64_t word) {
  std::memcpy(at, &word, sizeof word);
}

#if defined(__SSE2__)
// The header's C declarations use _Bool, which clang does not take in C++.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
// What the processor has, from the C library's record made at start: asking the processor
// ourselves (CPUID) costs about 18 us a run inside a virtual machine, where every such question
// leaves it.
[[nodiscard]] inline bool ProcessorHasAvx2() {
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
}
[[nodiscard]] inline bool ProcessorHasSsse3() {
  static const bool has = CPU_FEATURE_ACTIVE(SSSE3);
  return has;
}
#else
// What the processor has, asked once at the first use (after the start-up code has read the
// processor's features).
[[nodiscard]] inline bool ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
[[nodiscard]] inline bool ProcessorHasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif
#endif

}  // namespace vellumar
