#include "engine/random.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The first three outputs and the thousandth of glibc's rand() after
// srand(seed): seeded text depends on these numbers on every platform.
TEST(ClassicRand, GivesGlibcsNumbersForEverySeed) {
  struct Case {
    std::uint32_t seed;
    int first[3];
    int thousandth;
  };
  const Case cases[] = {
      {0u, {1804289383, 846930886, 1681692777}, 1143565421},  // glibc takes 0 as 1
      {1u, {1804289383, 846930886, 1681692777}, 1143565421},
      {99u, {988039572, 1878189524, 2021321749}, 965068340},
      {2147483648u, {1336741213, 1210407648, 1447044896}, 193932953},  // negative as a signed word
      {4294967295u, {254925627, 1205188300, 366127624}, 1892540048},
  };
  for (const Case& c : cases) {
    ClassicRand source(c.seed);
    for (int expected : c.first) EXPECT_EQ(source.next(), expected) << "seed " << c.seed;
    for (int k = 3; k < 999; ++k) source.next();
    EXPECT_EQ(source.next(), c.thousandth) << "seed " << c.seed;
  }
}

TEST(ClassicRand, SeedingStartsTheSequenceAgain) {
  RandomSources random;
  random.seed(99);
  const int first = random.classic.next();
  random.classic.next();
  random.seed(99);
  EXPECT_EQ(random.classic.next(), first);
}

}  // namespace
}  // namespace corvane
