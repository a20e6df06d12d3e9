// Products and quotients of 64-bit words in 128 bits, for the integer arithmetic of the reals.
#pragma once

#include <cstdint>

// Processors without 128-bit integers (and the build that stands for them) multiply and divide
// in 32-bit halves.
#if defined(__SIZEOF_INT128__) && !defined(VELLUMAR_PORTABLE_WIDE)
#define VELLUMAR_INT128_WIDE 1
#endif

namespace vellumar::wide {

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

inline Wide Multiply(std::uint64_t a, std::uint64_t b) {
#ifdef VELLUMAR_INT128_WIDE
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  const std::uint64_t a_low = a & kHalf, a_high = a >> 32;
  const std::uint64_t b_low = b & kHalf, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t middle = (low_low >> 32) + (high_low & kHalf) + (low_high & kHalf);
  return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          (middle << 32) | (low_low & kHalf)};
#endif
}

// (high * 2^64 + low) / divisor, with high below the divisor so that the quotient fits 64 bits.
inline std::uint64_t Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                            std::uint64_t& remainder) {
#ifdef VELLUMAR_INT128_WIDE
  const unsigned __int128 dividend = (static_cast<unsigned __int128>(high) << 64) | low;
  remainder = static_cast<std::uint64_t>(dividend % divisor);
  return static_cast<std::uint64_t>(dividend / divisor);
#else
  std::uint64_t rest = high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carried = (rest >> 63) != 0;
    rest = (rest << 1) | ((low >> bit) & 1u);
    quotient <<= 1;
    if (carried || rest >= divisor) {
      rest -= divisor;
      quotient |= 1u;
    }
  }
  remainder = rest;
  return quotient;
#endif
}

}  // namespace vellumar::wide
