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

// The adventurous walk's coin, one of kCoinSides sides drawn from the
// classic generator at each step: on heads it leaves a context that allows
// only one continuation (see adventurousBackOff).
inline constexpr int kCoinSides = 32768;
// The behaviour was tuned with a rand() of 0..32767; heads come up on 3277
// of its values, about one step in ten.
constexpr bool coinShowsHeads(int side) { return side / 32767.0 > 0.9; }
inline constexpr double kAdventurousChance = [] {
  int heads = 0;
  for (int side = 0; side < kCoinSides; ++side) heads += coinShowsHeads(side);
  return static_cast<double>(heads) / kCoinSides;
}();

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

// Where the walk at `id` picks its next token: `id`, or the first context
// along its suffix chain that has continuations; the chain's end when none
// has (the walk ends there).
NeuronId walkBackOff(const Memory& m, NeuronId id);

// Where the adventurous walk's coin takes it from context `id`: the first
// context along the suffix chain that does not allow exactly one
// continuation, or the chain's end; `id` itself when it allows several.
NeuronId adventurousBackOff(const Memory& m, NeuronId id);

// The weight the walk with wide attention gives each continuation of
// `context`, in the order of m.linksOf(context), when `written` ends with
// the tokens written last (word neurons; kNoNeuron for a token the memory
// does not know, which still takes its place among the recent ones). The
// walk draws a continuation with a chance proportional to its weight.
struct ContinuationWeights {
  std::vector<std::size_t> weights;
  std::size_t total = 0;
};
ContinuationWeights wideAttentionWeights(const Memory& m, NeuronId context, std::span<const NeuronId> written);

// The tokens of `ids` joined with nothing between; ids without a token are
// skipped.
std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids);

}  // namespace corvane
