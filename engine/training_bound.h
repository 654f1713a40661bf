// How large training could make a model: an upper bound, worked out from
// a corpus's figures before anything is trained (corvane-cli corpus).
#pragma once

#include <cstdint>

namespace corvane {

// What is known of the corpus files a run would train, one after another,
// into an empty model.
struct CorpusFigures {
  std::uint64_t tokens = 0;         // in all files
  std::uint64_t files = 0;
  std::uint64_t distinctTokens = 0;  // over all files
  std::uint64_t distinctUnits = 0;  // UTF-16 units of the distinct tokens, together
  std::uint64_t largestFileTokens = 0;
};

struct TrainingBound {
  std::uint64_t neurons = 0;
  std::uint64_t links = 0;
  std::uint64_t bytes = 0;  // the model and the corpus it is trained from
};

TrainingBound trainingBound(const CorpusFigures& corpus);

}  // namespace corvane
