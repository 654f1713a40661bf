// NeuronId: the one way neurons refer to each other.
//
// A neuron reference is a signed 32-bit index into the neuron table, never a
// pointer: the table is a growable array that may move while training
// appends to it, and 32-bit ids keep neuron records and link lists small.
#pragma once

#include <cstdint>

namespace corvane {

using NeuronId = std::int32_t;

// "No neuron": the prefix, suffix and lastWord of a word neuron, an unset
// searchParent, and the answer of a failed look-up.
inline constexpr NeuronId kNoNeuron = -1;

}  // namespace corvane
