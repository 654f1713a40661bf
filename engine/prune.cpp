#include "engine/prune.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/memory_builder.h"

namespace corvane {

namespace {

// Which neurons stay, one byte each. A neuron's prefix and suffix are of
// lower order, so deciding in order of rising order finds the largest set;
// trained models list both before the neuron, which one pass in table
// order serves. A neuron met before them is decided after them, through a
// stack.
class KeptNeurons {
 public:
  KeptNeurons(const Memory& m, std::int32_t minActivation) : m_(m), minActivation_(minActivation) {
    state_.assign(m.neurons.size(), kUnknown);
    for (std::size_t k = 0; k < m.neurons.size(); ++k)
      if (state_[k] == kUnknown) decide(static_cast<NeuronId>(k));
  }
  bool kept(NeuronId id) const { return state_[static_cast<std::size_t>(id)] == kKept; }

 private:
  static constexpr std::uint8_t kUnknown = 0, kKept = 1, kRemoved = 2;

  // Settles `id` if it needs nothing unsettled; else answers what it needs.
  NeuronId trySettle(NeuronId id) {
    const Neuron& n = m_.at(id);
    std::uint8_t& state = state_[static_cast<std::size_t>(id)];
    if (n.order == 1) {
      state = kKept;
    } else if (n.activation < minActivation_) {
      state = kRemoved;
    } else {
      for (NeuronId part : {n.prefix, n.suffix}) {
        const std::uint8_t partState = state_[static_cast<std::size_t>(part)];
        if (partState == kUnknown) return part;
        if (partState == kRemoved) {
          state = kRemoved;
          return kNoNeuron;
        }
      }
      state = kKept;
    }
    return kNoNeuron;
  }

  void decide(NeuronId id) {
    const NeuronId needed = trySettle(id);
    if (needed == kNoNeuron) return;
    std::vector<NeuronId> stack{id, needed};
    while (!stack.empty()) {
      const NeuronId top = stack.back();
      if (state_[static_cast<std::size_t>(top)] != kUnknown) {
        stack.pop_back();
        continue;
      }
      const NeuronId next = trySettle(top);
      if (next == kNoNeuron)
        stack.pop_back();
      else
        stack.push_back(next);
    }
  }

  const Memory& m_;
  const std::int32_t minActivation_;
  std::vector<std::uint8_t> state_;
};

std::uint32_t keptLinkCount(const KeptNeurons& kept, std::span<const NeuronId> links) {
  const auto stays = [&](NeuronId child) { return kept.kept(child); };
  return static_cast<std::uint32_t>(std::count_if(links.begin(), links.end(), stays));
}

}  // namespace

PruneCounts pruneCounts(const Memory& m, std::int32_t minActivation) {
  const KeptNeurons kept(m, minActivation);
  PruneCounts counts;
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    if (!kept.kept(static_cast<NeuronId>(j))) continue;
    ++counts.neurons;
    counts.links += keptLinkCount(kept, m.linksOf(static_cast<NeuronId>(j)));
  }
  return counts;
}

Memory pruneModel(const Memory& m, std::int32_t minActivation) {
  assert(minActivation >= 1);
  const KeptNeurons kept(m, minActivation);
  const std::size_t size = m.neurons.size();
  std::vector<NeuronId> newId(size, kNoNeuron);
  NeuronId next = 0;
  for (std::size_t j = 0; j < size; ++j)
    if (kept.kept(static_cast<NeuronId>(j))) newId[j] = next++;
  const auto renumbered = [&](NeuronId id) {
    return id == kNoNeuron ? kNoNeuron : newId[static_cast<std::size_t>(id)];
  };

  MemoryBuilder b;
  b.name() = m.name;
  b.vocabulary() = m.vocabulary;
  for (NeuronId id : m.wordNeuronIds) b.wordNeuronIds().push_back(renumbered(id));
  for (std::int32_t id : m.excludedIds)
    if (kept.kept(id)) b.excludedIds().push_back(renumbered(id));

  LargeTable<Neuron>& records = b.records();
  records.reserve(static_cast<std::size_t>(next));
  for (std::size_t j = 0; j < size; ++j) {
    if (newId[j] == kNoNeuron) continue;
    const Neuron& n = m.neurons[j];
    Neuron record;
    record.id = newId[j];
    record.activation = n.activation;
    record.order = n.order;
    record.flag = n.flag;
    record.prefix = renumbered(n.prefix);
    record.suffix = renumbered(n.suffix);
    record.lastWord = renumbered(n.lastWord);
    records.push_back(record);
  }

  std::size_t keptLinks = 0;
  std::vector<std::uint32_t> listSizes(static_cast<std::size_t>(next));
  for (std::size_t j = 0; j < size; ++j) {
    if (newId[j] == kNoNeuron) continue;
    const std::uint32_t links = keptLinkCount(kept, m.linksOf(static_cast<NeuronId>(j)));
    listSizes[static_cast<std::size_t>(newId[j])] = links;
    keptLinks += links;
  }
  b.reserveLinkSlots(2 * keptLinks);
  for (std::size_t j = 0; j < size; ++j) {
    if (newId[j] == kNoNeuron) continue;
    const auto to = static_cast<std::size_t>(newId[j]);
    NeuronId* out = b.reserveLinks(to, listSizes[to]);
    for (NeuronId child : m.linksOf(static_cast<NeuronId>(j)))
      if (kept.kept(child)) *out++ = newId[static_cast<std::size_t>(child)];
  }
  return b.build();
}

}  // namespace corvane
