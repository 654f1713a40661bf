// A check that a Memory's derived state is whole: what it keeps beside its
// stored parts equals what MemoryBuilder derives from those parts anew.
//
// For tests, fuzzing and debugging: it builds a second model, so it costs
// about as much as loading the model.
#pragma once

#include <string>

#include "engine/memory.h"

namespace corvane {

// "" when every derived field (the lastWords beside each link list, the
// continuation index, the running totals, the two word maps, each neuron's
// chainLength) equals the rebuilt one; else the first difference found.
std::string derivedStateMismatch(const Memory& m);

}  // namespace corvane
