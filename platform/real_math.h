// Sine and cosine in extended precision, as the program's arithmetic computes them.
#pragma once

#include <cfloat>
#include <cmath>

namespace vellumar {

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

// The FPU's own instructions, as the DOS program's arithmetic used them: exact enough for the
// plot's arguments and many times faster than the library's software reduction.
inline constexpr long double kFpuTrigLimit = 0x1p62L;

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
