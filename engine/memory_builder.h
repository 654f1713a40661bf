// MemoryBuilder: the one place a Memory is built from the parts a memory
// file stores (name, excluded ids, vocabulary, word neuron ids, neuron
// records, link lists), by the loader and by pruning alike.
//
// The source fills the stored parts, then the derivation steps build what
// the Memory keeps beside them: the lastWords beside each link list, the
// continuation index, the word maps, the chain lengths and the running
// totals. finish() hands the Memory over. build() runs every step in turn
// for parts known to be whole; the loader runs them itself, on the threads
// its table names (persistence/memory_file_loader.cpp), checking the parts
// as it goes.
//
// The steps' inputs and outputs, for running some beside others:
// - fillWordMaps: reads vocabulary and word neuron ids; writes the word maps.
// - placeLastWords: reads the links; writes the lastWord slots of the arena.
//   placeLastWordsAlongPrefixes: the same, reading the records' stored
//   fields and `links` as well.
// - indexLongLists: reads the links; writes the continuation index.
// - computeChainLengths: reads each record's suffix; writes its chainLength.
// - countTotals: reads each record's order, activation and link count.
// None of them reads what another writes, so all may run at once once the
// parts are filled; the source's lastWordOf() must then be safe to call
// from two threads. Whatever the source has filled of a record besides
// `links` and `chainLength` is no step's business.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/memory.h"

namespace corvane {

class MemoryBuilder {
 public:
  MemoryBuilder() = default;
  // A builder holding a copy of `m`'s stored parts, to change and build
  // again (or to build as it is, for comparing).
  static MemoryBuilder from(const Memory& m);

  // ---- The stored parts, filled by the source ----
  std::u16string& name() { return m_.name_; }
  std::vector<std::int32_t>& excludedIds() { return m_.excludedIds.value_; }
  std::vector<std::u16string>& vocabulary() { return m_.vocabulary.value_; }
  std::vector<NeuronId>& wordNeuronIds() { return m_.wordNeuronIds.value_; }
  // Neuron j has id j. The source sets every stored field and leaves
  // `links` and `chainLength` as a new Neuron has them.
  LargeTable<Neuron>& records() { return m_.neurons.value_; }
  const LargeTable<Neuron>& records() const { return m_.neurons.value_; }
  // Makes room for blocks holding `links` links in all, so that the arena
  // does not move while the lists are reserved and filled.
  void reserveLinkSlots(std::size_t links) { m_.linkArena_.reserveBlocks(links); }
  // Gives record j a list of `count` links (at most 2^31) and returns where
  // they go, in list order. Call in record order, once per record, once
  // record j is in the table; the source may meanwhile append later records
  // on another thread, into room reserved ahead (the table must not move).
  NeuronId* reserveLinks(std::size_t j, std::uint32_t count) {
    assert(count <= std::uint32_t{1} << 31 && j < m_.neurons.value_.capacity());
    LinkRange& range = m_.neurons.value_.data()[j].links;  // data(): the size may be changing
    assert(range.count == 0 && range.begin == 0);
    m_.linkArena_.reserve(range, count);
    if (Memory::indexes(count)) {
      assert(longLists_.empty() || longLists_.back().context < static_cast<NeuronId>(j));
      longLists_.push_back({static_cast<NeuronId>(j), range});
      indexedLinks_ += count;
    }
    return m_.linkArena_.linksToFill(range);
  }
  std::span<const NeuronId> linksOf(std::size_t j) const { return m_.linkArena_.view(m_.neurons.value_[j].links); }

  // ---- Deriving ----
  // An entry that repeats an earlier entry's token, or its word neuron id.
  struct WordRepeat {
    std::size_t entry;
    bool token;  // else the word neuron id
  };
  // Fills the word maps; stops at the first repeat.
  std::optional<WordRepeat> fillWordMaps();
  // Puts beside each list of more than one link its links' lastWords,
  // `source.lastWordOf(j, i, k, child)` for link k of list j (link i of the
  // model). `source.prefetch(child)` starts loading what that reads.
  template <typename Source>
  void placeLastWords(Source&& source);
  // Places the lastWords of records [first, last) where the links are as
  // training leaves them: each composite neuron linked from its prefix, one
  // token shorter, in the order the neurons stand. Going through the
  // records in their order, it looks up prefixes, few and often the same,
  // where placeLastWords() looks up every linked neuron once, all over the
  // table. Call for consecutive ranges from the first record on; answers
  // how many links it placed, or nothing (having placed some) where the
  // links are any other way: placeLastWords() then places them all. Needs
  // the lastWord slots as reserveLinks() left them.
  std::optional<std::uint64_t> placeLastWordsAlongPrefixes(std::size_t first, std::size_t last);
  // Fills the continuation index from the lists Memory::indexes(); reads
  // lastWords as `source.lastWordOf(child)`.
  template <typename Source>
  void indexLongLists(const Source& source);
  // Needs every suffix chain to end, as falling orders make it. A source
  // that reads the records in order may call chainLengthFromEarlier(j) for
  // each record whose suffix chain it knows to end, to fill in the
  // commonest case while the record is at hand; computeChainLengths() then
  // fills in the rest, needed only where it answered false.
  void computeChainLengths();
  bool chainLengthFromEarlier(std::size_t j) {
    assert(j < m_.neurons.value_.size());
    Neuron& n = m_.neurons.value_[j];
    if (n.suffix == kNoNeuron) return true;
    if (static_cast<std::size_t>(n.suffix) > j) return false;
    const Neuron& suffix = m_.neurons.value_[static_cast<std::size_t>(n.suffix)];
    if (suffix.suffix != kNoNeuron && suffix.chainLength == 0) return false;  // not known yet either
    n.chainLength = suffix.chainLength + 1;
    return true;
  }
  void countTotals();
  Memory finish() { return std::move(m_); }

  // Every step in turn, with lastWords read off the records.
  Memory build();

 private:
  // How far ahead the passes over links start loading what they read.
  static constexpr std::size_t kAhead = 16;
  template <typename Source>
  static void prefetchFirst(const Source& source, std::span<const NeuronId> ids) {
    for (std::size_t k = 0; k < std::min(kAhead, ids.size()); ++k) source.prefetch(ids[k]);
  }

  // A list long enough for the continuation index, and its owner.
  struct LongList {
    NeuronId context;
    LinkRange links;
  };

  Memory m_;
  std::vector<LongList> longLists_;
  std::uint64_t indexedLinks_ = 0;
};

// About half the neurons have no links, so looking twice as many neurons
// ahead looks about as many links ahead.
template <typename Source>
void MemoryBuilder::placeLastWords(Source&& source) {
  constexpr std::size_t kNeuronsAhead = 2 * kAhead;
  const LargeTable<Neuron>& records = m_.neurons.value_;
  const std::size_t neurons = records.size();
  for (std::size_t j = 0; j < std::min(kNeuronsAhead, neurons); ++j) prefetchFirst(source, linksOf(j));
  std::uint64_t i = 0;
  for (std::size_t j = 0; j < neurons; ++j) {
    if (j + kNeuronsAhead < neurons) prefetchFirst(source, linksOf(j + kNeuronsAhead));
    const LinkRange& range = records[j].links;
    const std::span<const NeuronId> ids = m_.linkArena_.view(range);
    for (std::uint32_t k = 0; k < range.count; ++k, ++i) {
      if (k + kAhead < ids.size()) source.prefetch(ids[k + kAhead]);
      m_.linkArena_.setLastWord(range, k, source.lastWordOf(j, i, k, ids[k]));
    }
  }
}

template <typename Source>
void MemoryBuilder::indexLongLists(const Source& source) {
  m_.continuations_.reserve(static_cast<std::size_t>(indexedLinks_));
  std::vector<NeuronId> lastWords;
  for (std::size_t l = 0; l < longLists_.size(); ++l) {
    if (l + 1 < longLists_.size()) prefetchFirst(source, m_.linkArena_.view(longLists_[l + 1].links));
    const std::span<const NeuronId> ids = m_.linkArena_.view(longLists_[l].links);
    lastWords.resize(ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (k + kAhead < ids.size()) source.prefetch(ids[k + kAhead]);
      lastWords[k] = source.lastWordOf(ids[k]);
    }
    m_.continuations_.insertList(longLists_[l].context, ids, lastWords);
  }
}

}  // namespace corvane
