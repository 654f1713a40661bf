#include "engine/random.h"

namespace corvane {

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

void RandomSources::seed(std::uint32_t value) {
  walk.seed(value);
  // A different seed keeps the topic draw from mirroring the walk's first pick.
  topic.seed(value + 1);
  classic.seed(value);
}

}  // namespace corvane
