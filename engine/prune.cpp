#include "engine/prune.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <span>
#include <vector>

#include "engine/memory_builder.h"

namespace corvane {

namespace {

// The highest minimum activation at which each neuron stays, 0 for none.
// A word neuron stays at all; a composite one at the least of its
// activation and the levels of its prefix and suffix. Pruning at N keeps
// the neurons of level N or more, which is the rule's largest set: a
// neuron's parts are of lower order, so no set can lean on itself.
// Trained models list both parts before the neuron, which one pass in
// table order serves; a neuron met before them is settled after them,
// through a stack.
class StayLevels {
 public:
  explicit StayLevels(const Memory& m) : m_(m) {
    levels_.assign(m.neurons.size(), kUnknown);
    for (std::size_t k = 0; k < m.neurons.size(); ++k)
      if (levels_[k] == kUnknown) settle(static_cast<NeuronId>(k));
  }
  std::int32_t operator[](NeuronId id) const { return levels_[static_cast<std::size_t>(id)]; }
  bool kept(NeuronId id, std::int32_t minActivation) const { return (*this)[id] >= minActivation; }

  static constexpr std::int32_t kWord = std::numeric_limits<std::int32_t>::max();

 private:
  static constexpr std::int32_t kUnknown = -1;

  // Settles `id` if it needs nothing unsettled; else answers what it needs.
  NeuronId trySettle(NeuronId id) {
    const Neuron& n = m_.at(id);
    std::int32_t level = n.order == 1 ? kWord : std::max(n.activation, 0);
    if (n.order != 1 && level > 0) {
      for (NeuronId part : {n.prefix, n.suffix}) {
        const std::int32_t partLevel = (*this)[part];
        if (partLevel == kUnknown) return part;
        level = std::min(level, partLevel);
      }
    }
    levels_[static_cast<std::size_t>(id)] = level;
    return kNoNeuron;
  }

  void settle(NeuronId id) {
    const NeuronId needed = trySettle(id);
    if (needed == kNoNeuron) return;
    std::vector<NeuronId> stack{id, needed};
    while (!stack.empty()) {
      const NeuronId top = stack.back();
      if ((*this)[top] != kUnknown) {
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
  std::vector<std::int32_t> levels_;
};

// The neurons a pruning at one minimum activation keeps.
class KeptNeurons {
 public:
  KeptNeurons(const StayLevels& levels, std::int32_t minActivation) : levels_(levels), min_(minActivation) {
    assert(minActivation >= 1);
  }
  bool operator()(NeuronId id) const { return levels_.kept(id, min_); }
  std::uint32_t linksAmong(std::span<const NeuronId> links) const {
    return static_cast<std::uint32_t>(std::count_if(links.begin(), links.end(), *this));
  }

 private:
  const StayLevels& levels_;
  const std::int32_t min_;
};

}  // namespace

void PruneCountTable::Tally::add(std::int32_t level) {
  if (level < 1) return;
  if (level < kCounted)
    ++byLevel_[static_cast<std::size_t>(level)];
  else
    higher_.push_back(level);
}

void PruneCountTable::Tally::finish() {
  std::sort(higher_.begin(), higher_.end());
  std::size_t atOrAbove = higher_.size();
  for (std::size_t level = byLevel_.size(); level-- > 0;) {
    atOrAbove += byLevel_[level];
    byLevel_[level] = atOrAbove;
  }
}

std::size_t PruneCountTable::Tally::atLeast(std::int32_t minActivation) const {
  assert(minActivation >= 1);
  if (minActivation < kCounted) return byLevel_[static_cast<std::size_t>(minActivation)];
  return static_cast<std::size_t>(higher_.end() - std::lower_bound(higher_.begin(), higher_.end(), minActivation));
}

PruneCountTable::PruneCountTable(const Memory& m) {
  const StayLevels levels(m);
  std::int32_t highestComposite = 0;
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    const auto id = static_cast<NeuronId>(j);
    neurons_.add(levels[id]);
    if (m.neurons[j].order != 1) highestComposite = std::max(highestComposite, levels[id]);
    // A link stays with both its ends.
    for (NeuronId child : m.linksOf(id)) links_.add(std::min(levels[id], levels[child]));
  }
  for (std::int32_t id : m.excludedIds) excluded_.add(levels[id]);
  for (Tally* tally : {&neurons_, &links_, &excluded_}) tally->finish();
  wordsOnlyFrom_ = highestComposite == StayLevels::kWord ? highestComposite : highestComposite + 1;
}

PruneCounts PruneCountTable::at(std::int32_t minActivation) const {
  return {neurons_.atLeast(minActivation), links_.atLeast(minActivation), excluded_.atLeast(minActivation)};
}

PruneCounts pruneCounts(const Memory& m, std::int32_t minActivation) {
  assert(minActivation >= 1);
  return PruneCountTable(m).at(minActivation);
}

Memory pruneModel(const Memory& m, std::int32_t minActivation) {
  assert(minActivation >= 1);
  const StayLevels levels(m);
  const KeptNeurons kept(levels, minActivation);
  const std::size_t size = m.neurons.size();
  std::vector<NeuronId> newId(size, kNoNeuron);
  NeuronId next = 0;
  for (std::size_t j = 0; j < size; ++j)
    if (kept(static_cast<NeuronId>(j))) newId[j] = next++;
  const auto renumbered = [&](NeuronId id) {
    return id == kNoNeuron ? kNoNeuron : newId[static_cast<std::size_t>(id)];
  };

  MemoryBuilder b;
  b.name() = m.name();
  b.vocabulary() = m.vocabulary;
  for (NeuronId id : m.wordNeuronIds) b.wordNeuronIds().push_back(renumbered(id));
  for (std::int32_t id : m.excludedIds)
    if (kept(id)) b.excludedIds().push_back(renumbered(id));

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
    const std::uint32_t links = kept.linksAmong(m.linksOf(static_cast<NeuronId>(j)));
    listSizes[static_cast<std::size_t>(newId[j])] = links;
    keptLinks += links;
  }
  b.reserveLinkSlots(2 * keptLinks);
  for (std::size_t j = 0; j < size; ++j) {
    if (newId[j] == kNoNeuron) continue;
    const auto to = static_cast<std::size_t>(newId[j]);
    NeuronId* out = b.reserveLinks(to, listSizes[to]);
    for (NeuronId child : m.linksOf(static_cast<NeuronId>(j)))
      if (kept(child)) *out++ = newId[static_cast<std::size_t>(child)];
  }
  return b.build();
}

}  // namespace corvane
