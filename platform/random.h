// The random generator: the DOS run-time library's linear congruence, the same on every platform.
#pragma once

#include <cstdint>

namespace vellumar {

class RandomGenerator {
 public:
  void Seed(std::uint32_t seed) { seed_ = seed; }
  [[nodiscard]] std::uint32_t seed() const { return seed_; }
  // A whole number from 0 to n - 1, each equally likely; 0 when n is 0.
  [[nodiscard]] std::uint16_t Random(std::uint16_t n);

 private:
  std::uint32_t seed_ = 0;
};

}  // namespace vellumar
