/*
 * Reports on a model by scanning its neuron table, with excluded ids filtered out through a set
 * built for each call. The ranking picks its neurons first, then follows each one's prefixes back
 * to a word neuron to spell out its text.
 */
#include "engine/memory_makeup.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "engine/walk.h"

namespace corvane {

namespace {

std::unordered_set<NeuronId> excludedSet(const Memory& m) { return {m.excludedIds.begin(), m.excludedIds.end()}; }

}  // namespace

std::vector<OrderCount> orderHistogram(const Memory& m) {
  const std::unordered_set<NeuronId> excluded = excludedSet(m);
  // The ordered map is what puts the histogram in ascending order.
  std::map<std::int32_t, std::int64_t> counts;
  for (const Neuron& neuron : m.neurons)
    if (!excluded.contains(neuron.id)) ++counts[neuron.order];
  std::vector<OrderCount> histogram;
  histogram.reserve(counts.size());
  for (const auto& [order, neurons] : counts) histogram.push_back({order, neurons});
  return histogram;
}

double sharePercent(std::int64_t count, std::int64_t total) {
  // A zero total would divide by zero; otherwise 1 of 8 gives 12.5.
  return total == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(total);
}

std::vector<NeuronId> neuronTokens(const Memory& m, NeuronId id) {
  std::vector<NeuronId> words;
  // A chain longer than the table can only come from a damaged file; the
  // bound keeps such a cycle from running forever.
  for (std::size_t steps = 0; id != kNoNeuron && steps <= m.neurons.size(); ++steps) {
    const Neuron& neuron = m.at(id);
    words.push_back(lastTokenOf(neuron, id));
    // Order 1 ends the walk whatever its prefix field holds.
    id = neuron.order == 1 ? kNoNeuron : neuron.prefix;
  }
  // The walk meets the last word first: words 2, 3, 1 become 1, 3, 2.
  std::reverse(words.begin(), words.end());
  return words;
}

std::vector<ActiveNeuron> mostActivated(const Memory& m, std::size_t count) {
  const std::unordered_set<NeuronId> excluded = excludedSet(m);
  std::vector<const Neuron*> candidates;
  candidates.reserve(m.neurons.size());
  for (const Neuron& neuron : m.neurons)
    if (!excluded.contains(neuron.id)) candidates.push_back(&neuron);
  const auto higher = [](const Neuron* a, const Neuron* b) {
    // The id decides ties because partial_sort is not stable.
    return a->activation != b->activation ? a->activation > b->activation : a->id < b->id;
  };
  // Keeps the sort's middle iterator within the candidates: asking for 10 of 3 gives 3.
  const std::size_t kept = std::min(count, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                    higher);
  std::vector<ActiveNeuron> top;
  top.reserve(kept);
  for (std::size_t k = 0; k < kept; ++k) {
    const Neuron& neuron = *candidates[k];
    // Text is decoded only for the neurons kept, not for every candidate.
    top.push_back({neuron.id, neuron.activation, neuron.order, decodeTokens(m, neuronTokens(m, neuron.id))});
  }
  return top;
}

}  // namespace corvane
