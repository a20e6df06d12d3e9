// Eight pixels at a time: a row byte (of a glyph, a fill pattern or a bit plane, bit 7 the
// leftmost pixel) against eight screen bytes taken as one 64-bit word; and which of the wider
// vector paths the pixel loops may take.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && __has_include(<sys/platform/x86.h>) && !defined(__clang__)
// The header's C declarations use _Bool, which clang does not take in C++.
#include <sys/platform/x86.h>
#define VELLUMAR_CPU_FEATURE_RECORD
#endif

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

// The vector paths that may be taken. Each one has a portable twin that gives the same bytes;
// VELLUMAR_PORTABLE=1 in the environment (any value but empty or 0) forces the twins, so that
// the tests run both ways on any machine. Asked once, at the first use.
struct VectorPaths {
  bool vector_types = false;  // the compiler's vector types (on any processor)
  bool sse2 = false;
  bool ssse3 = false;
  bool avx2 = false;
};

[[nodiscard]] inline bool PortablePathsForced() {
  const char* forced = std::getenv("VELLUMAR_PORTABLE");
  return forced != nullptr && forced[0] != '\0' && std::strcmp(forced, "0") != 0;
}

#if defined(__SSE2__)
#if defined(VELLUMAR_CPU_FEATURE_RECORD)
// What the processor has, from the C library's record made at start: asking the processor
// ourselves (CPUID) costs about 18 us a run inside a virtual machine, where every such question
// leaves it.
[[nodiscard]] inline bool ProcessorOffersSsse3() {
  return CPU_FEATURE_ACTIVE(SSSE3);
}
[[nodiscard]] inline bool ProcessorOffersAvx2() {
  return CPU_FEATURE_ACTIVE(AVX2);
}
#else
// What the processor has, asked after the start-up code has read the processor's features.
[[nodiscard]] inline bool ProcessorOffersSsse3() {
  return __builtin_cpu_supports("ssse3");
}
[[nodiscard]] inline bool ProcessorOffersAvx2() {
  return __builtin_cpu_supports("avx2");
}
#endif
#endif

// Only this asks the processor: every vector path goes by its answer.
[[nodiscard]] inline const VectorPaths& VectorPathsInUse() {
  static const VectorPaths paths = [] {
    VectorPaths in_use;
    if (PortablePathsForced()) return in_use;
    in_use.vector_types = true;
#if defined(__SSE2__)
    in_use.sse2 = true;
    in_use.ssse3 = ProcessorOffersSsse3();
    in_use.avx2 = ProcessorOffersAvx2();
#endif
    return in_use;
  }();
  return paths;
}

}  // namespace vellumar
