// The primitives all generated text is made of: word look-up, the random
// walk through the neuron tree, and decoding word-neuron ids into text.
//
// They read the Memory and never change it, so they must not run while a
// training run is active (the window disables Generate meanwhile).
// walkFrom() draws from the walk engine and, when adventurous, from the
// classic generator of the RandomSources it is given.
// An order, below, is the number of tokens of a context.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/neuron_id.h"
#include "engine/random.h"

namespace corvane {

class Memory;
// Wide attention: a continuation whose token is among the last
// kRecentTokens tokens written (spaces and punctuation marks count, as
// they are tokens) weighs kRecentWeight times as much as any other. Where
// none or all of a context's continuations are recent the pick stays
// uniform and draws what a plain walk draws.
inline constexpr std::size_t kRecentTokens = 64;
inline constexpr std::size_t kRecentWeight = 4;

using TokenOrders = std::vector<std::int32_t>;

struct WalkOptions {
  bool adventurous = false;
  bool wideAttention = false;
  // What was written before the walk's own tokens, which wide attention
  // counts among the recent ones.
  std::span<const NeuronId> before = {};
  // When set, receives beside each token emitted the order of the context
  // whose link chose it (the chosen neuron's order less one); 0 for the
  // start word, which no link chose. Costs nothing when not set.
  TokenOrders* orders = nullptr;
};

// Walks up to `steps` continuations from `start` and returns the word
// neurons of the tokens emitted, at most steps + 1 of them: a walk from a
// word neuron starts with that word, a walk from a composite neuron emits
// only what follows it. Ends early when no shorter context continues.
std::vector<NeuronId> walkFrom(const Memory& m, RandomSources& random, NeuronId start, std::int32_t steps,
                               const WalkOptions& options);
inline std::vector<NeuronId> walkFrom(const Memory& m, RandomSources& random, NeuronId start, std::int32_t steps,
                                      bool adventurous) {
  return walkFrom(m, random, start, steps, WalkOptions{.adventurous = adventurous});
}

// The same walks, numbers drawn and state of `walkEngine` afterwards as
// walkFrom(m, random, start, steps, false), with random.walk as `walkEngine`, for each start in turn, but with the
// memory accesses of several walks overlapped. `orders`, when set, receives
// the orders of each walk's tokens (see WalkOptions).
std::vector<std::vector<NeuronId>> walkEachFrom(const Memory& m, RandomEngine& walkEngine,
                                                std::span<const NeuronId> starts, std::int32_t steps,
                                                std::vector<TokenOrders>* orders = nullptr);

// The tokens of `ids` joined with nothing between; ids without a token are
// skipped.
std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids);

}  // namespace corvane
