// The random generator: a fixed seed replays a fixed sequence, and Random(n) stays below n.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "support/fake_host.h"

namespace vellumar {
namespace {

using test_support::FakeHost;

std::vector<std::uint16_t> Draw(std::uint32_t seed, const std::vector<std::uint16_t>& ranges) {
  RandomGenerator random;
  random.Seed(seed);
  std::vector<std::uint16_t> out;
  for (std::uint16_t n : ranges) out.push_back(random.Random(n));
  return out;
}

TEST(RandomGenerator, AFixedSeedGivesAFixedSequence) {
  const std::vector<std::uint16_t> ranges = {100, 100, 100, 9, 9, 65535, 1, 2};
  // Recorded once; demo replays with --seed depend on these staying put.
  EXPECT_EQ(Draw(0, ranges), (std::vector<std::uint16_t>{0, 3, 86, 1, 2, 44016, 0, 0}));
  EXPECT_EQ(Draw(12345, ranges), Draw(12345, ranges));
  EXPECT_NE(Draw(12345, ranges), Draw(12346, ranges));
}

TEST(RandomGenerator, RandomStaysBelowNAndCoversTheRangeEvenly) {
  RandomGenerator random;
  random.Seed(99);
  for (std::uint16_t n : {1, 2, 9, 100, 631, 65535}) {
    for (int k = 0; k < 2000; ++k) ASSERT_LT(random.Random(n), n);
  }
  EXPECT_EQ(random.Random(0), 0);

  // Nine plot colours drawn 9000 times: every one turns up about a thousand times.
  std::array<int, 9> counts{};
  for (int k = 0; k < 9000; ++k) ++counts[random.Random(9)];
  for (int c : counts) {
    EXPECT_GT(c, 850);
    EXPECT_LT(c, 1150);
  }
}

TEST(RandomGenerator, RandomizeTakesTheFixedSeedOfTheOptions) {
  FakeHost host_a, host_b;
  PlatformOptions options;
  options.seed = 4242;
  Platform a(host_a, options), b(host_b, options);
  a.random().Seed(1);  // Randomize replaces whatever was there
  a.Randomize();
  b.Randomize();
  EXPECT_EQ(a.random().seed(), 4242u);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(a.Random(1000), b.Random(1000));
}

}  // namespace
}  // namespace vellumar
