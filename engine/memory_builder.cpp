#include "engine/memory_builder.h"

#include <algorithm>
#include <future>

#include "engine/statistics.h"

namespace corvane {

MemoryBuilder MemoryBuilder::from(const Memory& m) {
  MemoryBuilder b;
  b.name() = m.name();
  b.excludedIds() = m.excludedIds;
  b.vocabulary() = m.vocabulary;
  b.wordNeuronIds() = m.wordNeuronIds;
  b.records().reserve(m.neurons.size());
  for (const Neuron& n : m.neurons) {
    Neuron record = n;
    record.links = {};
    record.chainLength = 0;
    b.records().push_back(record);
  }
  b.reserveLinkSlots(2 * static_cast<std::size_t>(m.totals().linkCount));
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    const std::span<const NeuronId> links = m.linksOf(static_cast<NeuronId>(j));
    std::copy(links.begin(), links.end(), b.reserveLinks(j, static_cast<std::uint32_t>(links.size())));
  }
  return b;
}

std::optional<MemoryBuilder::WordRepeat> MemoryBuilder::fillWordMaps() {
  const VocabularyIndex::FirstRepeat first = m_.words_.addAll(m_.vocabulary.value_, m_.wordNeuronIds.value_);
  if (first.repeat == VocabularyIndex::Repeat::None) return std::nullopt;
  return WordRepeat{first.entry, first.repeat == VocabularyIndex::Repeat::Token};
}

std::optional<std::uint64_t> MemoryBuilder::placeLastWordsAlongPrefixes(std::size_t first, std::size_t last) {
  const LargeTable<Neuron>& records = m_.neurons.value_;
  assert(first <= last && last <= records.size());
  const auto size = static_cast<std::int64_t>(records.size());
  const auto inside = [size](NeuronId id) { return id >= 0 && id < size; };
  std::uint64_t placed = 0;
  for (std::size_t c = first; c < last; ++c) {
    // Two steps ahead: first the prefix's record, then its list.
    if (c + 2 * kAhead < last && inside(records[c + 2 * kAhead].prefix))
      __builtin_prefetch(&records[static_cast<std::size_t>(records[c + 2 * kAhead].prefix)]);
    if (c + kAhead < last && inside(records[c + kAhead].prefix))
      m_.linkArena_.prefetchNextLastWord(records[static_cast<std::size_t>(records[c + kAhead].prefix)].links);
    const Neuron& n = records[c];
    if (n.prefix == kNoNeuron) continue;
    if (!inside(n.prefix)) return std::nullopt;
    const Neuron& prefix = records[static_cast<std::size_t>(n.prefix)];
    if (std::int64_t{n.order} != std::int64_t{prefix.order} + 1) return std::nullopt;
    const LinkRange& links = prefix.links;
    const bool linked = links.count == 1 ? LinkArena::onlyLink(links) == static_cast<NeuronId>(c)
                                         : m_.linkArena_.setNextLastWord(links, static_cast<NeuronId>(c), n.lastWord);
    if (!linked) return std::nullopt;
    ++placed;
  }
  return placed;
}

// Trained models list every suffix before its neuron, which one pass in
// table order serves; a chain met before its suffix is walked down to a
// known length and filled in on the way back.
void MemoryBuilder::computeChainLengths() {
  LargeTable<Neuron>& records = m_.neurons.value_;
  // Word neurons are 0 and every composite neuron at least 1, so 0 on a
  // composite neuron means not known yet.
  const auto known = [&](NeuronId id) {
    const Neuron& n = records[static_cast<std::size_t>(id)];
    return n.suffix == kNoNeuron || n.chainLength != 0;
  };
  std::vector<NeuronId> pending;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (known(static_cast<NeuronId>(k))) continue;
    chainLengthFromEarlier(k);
    if (known(static_cast<NeuronId>(k))) continue;
    for (NeuronId id = static_cast<NeuronId>(k); !known(id); id = records[static_cast<std::size_t>(id)].suffix)
      pending.push_back(id);
    while (!pending.empty()) {
      Neuron& n = records[static_cast<std::size_t>(pending.back())];
      n.chainLength = records[static_cast<std::size_t>(n.suffix)].chainLength + 1;
      pending.pop_back();
    }
  }
}

void MemoryBuilder::countTotals() { m_.totals_ = corvane::countTotals(m_); }

namespace {

// lastWords read off the records of a whole model.
class RecordSource {
 public:
  explicit RecordSource(const LargeTable<Neuron>& records) : records_(records) {}
  NeuronId lastWordOf(NeuronId child) const {
    return lastTokenOf(records_[static_cast<std::size_t>(child)], child);
  }
  NeuronId lastWordOf(std::size_t, std::uint64_t, std::uint32_t, NeuronId child) const { return lastWordOf(child); }
  void prefetch(NeuronId child) const { __builtin_prefetch(&records_[static_cast<std::size_t>(child)]); }

 private:
  const LargeTable<Neuron>& records_;
};

}  // namespace

// The word maps and the index go beside the passes over the records; they
// touch different parts of the model (see the header).
Memory MemoryBuilder::build() {
  const RecordSource source(records());
  std::future<std::optional<WordRepeat>> wordMaps = std::async(std::launch::async | std::launch::deferred,
                                                               [this] { return fillWordMaps(); });
  std::future<void> index = std::async(std::launch::async | std::launch::deferred, [&] { indexLongLists(source); });
  placeLastWords(source);
  computeChainLengths();
  countTotals();
  index.get();
  const std::optional<WordRepeat> repeat = wordMaps.get();
  assert(!repeat);
  (void)repeat;
  return finish();
}

}  // namespace corvane
