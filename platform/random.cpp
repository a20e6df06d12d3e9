// The DOS run-time library's random generator: seed * 134775813 + 1, modulo 2^32.
#include "platform/random.h"

namespace vellumar {

std::uint16_t RandomGenerator::Random(std::uint16_t n) {
  seed_ = seed_ * 134775813u + 1u;
  // The high half of seed * n: every value below n equally likely over the seed's cycle.
  return static_cast<std::uint16_t>((static_cast<std::uint64_t>(seed_) * n) >> 32);
}

}  // namespace vellumar
