#include "engine/random.h"

#include <cstdlib>

#include "engine/generation.h"
#include "engine/walk.h"

namespace corvane {

void seedRandomSources(std::uint32_t seed) {
  walkEngine.seed(seed);
  // A different seed keeps the topic draw from mirroring the walk's first pick.
  topicEngine.seed(seed + 1);
  std::srand(seed);
}

}  // namespace corvane
