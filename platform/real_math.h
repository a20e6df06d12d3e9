// Sine and cosine of a stored real in the program's extended arithmetic: one algorithm with an
// exact argument reduction, so that every processor draws the same rows.
#pragma once

#include "platform/extended_real.h"
#include "platform/stored_real.h"

namespace vellumar {

template <class Real>
struct BasicSineCosine {
  Real sin;
  Real cos;
};
using SineCosine = BasicSineCosine<ExtendedReal>;

// Within two units of the last of the 64 bits, for every stored real.
[[nodiscard]] ExtendedReal Sin(StoredReal t);
[[nodiscard]] ExtendedReal Cos(StoredReal t);
// Both at once, with one reduction: the same bits as Sin and Cos.
[[nodiscard]] SineCosine SinCos(StoredReal t);

// The same computations in either arithmetic type (SoftExtendedReal, and X87ExtendedReal where
// it exists), for an argument of magnitude below 2^128; a larger, infinite or NaN argument
// gives a NaN.
template <class Real>
[[nodiscard]] Real SinOf(ExtendedBits t);
template <class Real>
[[nodiscard]] Real CosOf(ExtendedBits t);
template <class Real>
[[nodiscard]] BasicSineCosine<Real> SinCosOf(ExtendedBits t);

}  // namespace vellumar
