// Sine and cosine in extended precision, as the program's arithmetic computes them.
#pragma once

#include <cfloat>
#include <cmath>

namespace vellumar {

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

// The FPU's own instructions, as the DOS program's arithmetic used them, and many times faster
// than the library's software reduction; but the instruction reduces its argument with a 66-bit
// pi, so its error grows with |t| (measured against an exact reduction: within one unit of the
// 64-bit result up to 32, then about |t| * 2^-68.4, so 2^-50.4 at most below 2^19 and 0.012 at
// 2^62). Below the limit that error is under a thousandth of the last place a stored result
// keeps (2^-40 near 1) and moves no row; above it the library reduces exactly, as the browser
// build does everywhere, so the two draw the same rows for any argument (the instruction put
// 5SIN(400000000000000000X) as much as 24 rows away from its true sine).
inline constexpr long double kFpuTrigLimit = 0x1p19L;

inline long double Sin(long double t) {
  if (!(std::fabs(t) < kFpuTrigLimit)) return std::sin(t);
  long double result;
  __asm__("fsin" : "=t"(result) : "0"(t));
  return result;
}

inline long double Cos(long double t) {
  if (!(std::fabs(t) < kFpuTrigLimit)) return std::cos(t);
  long double result;
  __asm__("fcos" : "=t"(result) : "0"(t));
  return result;
}

#else

inline long double Sin(long double t) {
  return std::sin(t);
}
inline long double Cos(long double t) {
  return std::cos(t);
}

#endif

}  // namespace vellumar
