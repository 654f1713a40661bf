#include "engine/random.h"

#include "engine/generation.h"
#include "engine/walk.h"

namespace corvane {

namespace {
ClassicRand classicSource;
}  // namespace

// glibc's srandom: a Lehmer sequence (16807 * r mod 2^31 - 1, by Schrage's
// method in 32-bit signed arithmetic) fills the state, which is then run
// 310 steps before the first output.
void ClassicRand::seed(std::uint32_t value) {
  std::int32_t word = value == 0 ? 1 : static_cast<std::int32_t>(value);
  state_[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    const std::int32_t high = word / 127773;
    const std::int32_t low = word % 127773;
    word = 16807 * low - 2836 * high;
    if (word < 0) word += 2147483647;
    state_[i] = static_cast<std::uint32_t>(word);
  }
  front_ = 3;
  rear_ = 0;
  for (int i = 0; i < 10 * kDegree; ++i) next();
}

int classicRand() { return classicSource.next(); }

void seedRandomSources(std::uint32_t seed) {
  walkEngine.seed(seed);
  // A different seed keeps the topic draw from mirroring the walk's first pick.
  topicEngine.seed(seed + 1);
  classicSource.seed(seed);
}

}  // namespace corvane
