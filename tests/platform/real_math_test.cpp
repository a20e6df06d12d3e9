// The program's sine and cosine against an exact reduction, for arguments of every size.
#include "platform/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "platform/stored_real.h"
#include "support/exact_trig.h"

namespace vellumar {
namespace {

// A thousandth of the last place of a stored real near 1: an error below it moves no plot row.
constexpr long double kRowSafeError = 0x1p-50L;

TEST(RealMath, SineAndCosineStayExactForArgumentsOfEverySize) {
  std::mt19937_64 random(17);
  for (int octave = 0; octave <= 66; ++octave) {
    SCOPED_TRACE(octave);
    long double worst = 0;
    for (int k = 0; k < 400; ++k) {
      // Arguments as the plotter makes them: stored reals, of either sign.
      const long double spread = 1.0L + static_cast<long double>(random() >> 11) * 0x1p-53L;
      const long double t = StoredReal::Round(std::ldexp(k % 2 ? spread : -spread, octave)).value();
      worst = std::fmax(worst, std::fabs(Sin(t) - exact_trig::ExactSin(t)));
      worst = std::fmax(worst, std::fabs(Cos(t) - exact_trig::ExactCos(t)));
    }
    EXPECT_LE(worst, kRowSafeError);
  }
}

TEST(RealMath, TrueSineOfAnArgumentThatWentWrong) {
  // 5SIN(400000000000000000X) at column 310, once as much as 24 rows off; the sine as an
  // independent long computation gives it.
  const long double t = 3875000000001867776.0L;
  EXPECT_NEAR(static_cast<double>(exact_trig::ExactSin(t)), -0.6498636605, 1e-10);
  EXPECT_NEAR(static_cast<double>(Sin(t)), -0.6498636605, 1e-10);
}

}  // namespace
}  // namespace vellumar
