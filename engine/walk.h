// The primitives all generated text is made of: word look-up, the random
// walk through the neuron tree, and decoding word-neuron ids into text.
//
// They read the Memory and never change it, so they must not run while a
// training run is active (the window disables Generate meanwhile).
// walkFrom() draws from `walkEngine` and, when adventurous, from rand().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/neuron_id.h"
#include "engine/random.h"

namespace corvane {

struct Memory;
extern RandomEngine walkEngine;

// The word neuron of `token`, or kNoNeuron. Exact: no case folding or
// trimming.
NeuronId findWord(const std::u16string& token);

// Walks up to `steps` continuations from `start` and returns the word
// neurons of the tokens emitted, at most steps + 1 of them: a walk from a
// word neuron starts with that word, a walk from a composite neuron emits
// only what follows it. Ends early when no shorter context continues.
std::vector<NeuronId> walkFrom(NeuronId start, std::int32_t steps, bool adventurous);

// The same walks, numbers drawn and state of walkEngine afterwards as
// walkFrom(start, steps, false) for each start in turn, but with the
// memory accesses of several walks overlapped.
std::vector<std::vector<NeuronId>> walkEachFrom(std::span<const NeuronId> starts, std::int32_t steps);

// The tokens of `ids` joined with nothing between; ids without a token are
// skipped. The first form reads the process-wide memory.
std::u16string decodeTokens(std::span<const NeuronId> ids);
std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids);

}  // namespace corvane
