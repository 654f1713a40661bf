// What the memory is made of: how many neurons of each order it holds, and
// which neurons training used most, with the token sequence each stands for.
//
// Both read the whole neuron table once, so they are for views and reports,
// not for the training loop. Like the walk, they must not run while a
// training run is active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/memory.h"

namespace corvane {

struct OrderCount {
  std::int32_t order = 0;
  std::int64_t neurons = 0;
};

// One entry per order that has neurons, in ascending order. Excluded ids are
// left out, so the counts add up to the memory's neuron count.
std::vector<OrderCount> orderHistogram(const Memory& m);

// The share of `count` in `total`, in percent; 0 for an empty memory.
double sharePercent(std::int64_t count, std::int64_t total);

struct ActiveNeuron {
  NeuronId id = kNoNeuron;
  std::int32_t activation = 0;
  std::int32_t order = 0;
  std::u16string text;  // the tokens the neuron stands for, joined
};

// The `count` most activated neurons (fewer if the memory holds fewer),
// highest activation first; equal activations keep id order.
std::vector<ActiveNeuron> mostActivated(const Memory& m, std::size_t count);

// The word neurons of the tokens `id` stands for, first token first: a
// composite neuron is its prefix's sequence followed by its last word.
std::vector<NeuronId> neuronTokens(const Memory& m, NeuronId id);

}  // namespace corvane
