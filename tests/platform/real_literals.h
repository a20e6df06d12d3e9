// Extended reals to and from the x87's long double, so that tests can write their cases as
// literals: the tests run on x86-64, where the two are one format, bit for bit.
#pragma once

#include <cfloat>
#include <cstring>
#include <iomanip>
#include <ostream>

#include "platform/extended_real.h"
#include "platform/stored_real.h"

static_assert(LDBL_MANT_DIG == 64, "the tests write extended reals as x87 long doubles");

namespace vellumar {

inline ExtendedBits BitsOfLongDouble(long double value) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return bits;
}

inline long double LongDoubleOfBits(ExtendedBits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.sign_exponent, 2);
  return value;
}

template <class Real = ExtendedReal>
Real ToExtended(long double value) {
  return Real::FromBits(BitsOfLongDouble(value));
}

template <class Real>
long double ToLongDouble(Real value) {
  return LongDoubleOfBits(value.bits());
}

inline StoredReal Stored(long double value) {
  return StoredReal::Round(ToExtended(value));
}

// What a failed expectation shows: the value and its bits.
inline std::ostream& operator<<(std::ostream& out, ExtendedBits bits) {
  const auto flags = out.flags();
  out << std::setprecision(21) << LongDoubleOfBits(bits) << " (" << std::hex << bits.sign_exponent
      << ':' << std::setw(16) << std::setfill('0') << bits.significand << ')';
  out.flags(flags);
  return out;
}
inline void PrintTo(SoftExtendedReal value, std::ostream* out) {
  *out << value.bits();
}
#ifdef VELLUMAR_X87_EXTENDED
inline void PrintTo(X87ExtendedReal value, std::ostream* out) {
  *out << value.bits();
}
#endif
inline void PrintTo(StoredReal value, std::ostream* out) {
  *out << value.value().bits();
}

}  // namespace vellumar
