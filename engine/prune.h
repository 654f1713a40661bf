// Pruning: a smaller model that keeps the well-used part of a larger one.
//
// The rule, exact so that a pruned file can be checked against it: word
// neurons (order 1) always stay, with the vocabulary and the word ids; a
// composite neuron stays when its activation is at least `minActivation`
// and its prefix and its suffix stay (the largest such set). Kept neurons
// keep their relative order and get dense new ids; each link list keeps its
// order without the removed neurons; excluded ids of removed neurons are
// dropped and the others renumbered; every searchParent becomes kNoNeuron;
// activations, flags and the name are kept. The result is built by
// MemoryBuilder, so its derived state (and so its statistics) is its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/memory.h"

namespace corvane {

// What a pruning would keep.
struct PruneCounts {
  std::size_t neurons = 0;  // of the table, excluded ones included
  std::size_t links = 0;
};

PruneCounts pruneCounts(const Memory& m, std::int32_t minActivation);

// The pruned model; `m` stays as it was. The corpus and batch ids are not
// carried over. `minActivation` is at least 1.
Memory pruneModel(const Memory& m, std::int32_t minActivation);

}  // namespace corvane
