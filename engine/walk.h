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

class Memory;
extern RandomEngine walkEngine;

// Walks up to `steps` continuations from `start` and returns the word
// neurons of the tokens emitted, at most steps + 1 of them: a walk from a
// word neuron starts with that word, a walk from a composite neuron emits
// only what follows it. Ends early when no shorter context continues.
std::vector<NeuronId> walkFrom(const Memory& m, NeuronId start, std::int32_t steps, bool adventurous);

// The same walks, numbers drawn and state of walkEngine afterwards as
// walkFrom(m, start, steps, false) for each start in turn, but with the
// memory accesses of several walks overlapped.
std::vector<std::vector<NeuronId>> walkEachFrom(const Memory& m, std::span<const NeuronId> starts,
                                                std::int32_t steps);

// The tokens of `ids` joined with nothing between; ids without a token are
// skipped.
std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids);

}  // namespace corvane
