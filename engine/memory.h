// The memory store: the language model (Memory), the neuron records and
// link lists it is made of, and the Settings it is trained and generated
// with.
//
// Contract
// - No globals: every operation takes the Memory it works on, and each
//   front end owns its model through a ModelSession (model_session.h). A
//   model built aside (a loaded or pruned one, a test's) uses the same code.
// - A model only grows by appending: neuron records are never removed or
//   reordered except by clear() or by replacing the whole model (loading,
//   pruning). A NeuronId stays valid until then.
// - Threads: a Memory has no locks. One thread at a time may change it,
//   and nobody may read it meanwhile; readers that only read may share it.
//   Who that thread is during a training run is the session's rule
//   (model_session.h).
// - Link lists live in one arena owned by the Memory. A span returned by
//   linksOf() is invalidated by the next createNeuron().
// - Limits: at most kMaxNeurons neurons (ids are non-negative 32-bit) and
//   LinkArena::kMaxSlots arena slots (offsets are 32-bit). Reaching one
//   throws std::length_error.
// - Failures: addWordNeuron() and createNeuron() either complete or change
//   nothing (std::bad_alloc, std::length_error), so a training run that
//   fails part-way leaves a consistent model, as a stopped run does.
// - Debug builds assert the cheap preconditions (ids inside the table, the
//   kind of link list asked about).
#pragma once

#include <cassert>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/corpus.h"
#include "engine/large_pages.h"
#include "engine/neuron_id.h"
#include "engine/vocabulary_index.h"

namespace corvane {

// Where a neuron's continuations sit. A list of several links occupies a
// block of the Memory's link arena; a list of one link, the commonest kind,
// keeps the link itself in place of the block's offset: a look-up along it
// then reads only the linked record, which a look-up that finds it reads
// next anyway. Storing an offset and a count instead of a std::vector saves
// 16 bytes and a heap block per neuron; the table holds tens of millions.
struct LinkRange {
  std::uint32_t begin = 0;  // the block's offset; the link's id when count is 1
  std::uint32_t count = 0;
};

// One record of the neuron table. Plain data, 40 bytes: eight scalar fields,
// the position of its link list and the length of its suffix chain.
// Composite neurons (order >= 2) refer to their prefix, suffix and last word
// by id; tokens are held only by the vocabulary. The fields every training
// step reads come first, so that they share a cache line in nearly every
// record of the table.
struct Neuron {
  LinkRange links;  // continuations of this sequence, in creation order
  NeuronId suffix = kNoNeuron;
  NeuronId lastWord = kNoNeuron;
  // How many activations one raise of this neuron changes: itself and its
  // suffix chain down to, not including, the word neuron. Derived: kept by
  // the Memory and its builder. A chain is never longer than the order,
  // which fits 31 bits.
  std::uint32_t chainLength : 31 = 0;
  std::uint32_t flag : 1 = 0;
  std::int32_t activation = 1;
  std::int32_t order = 1;
  NeuronId prefix = kNoNeuron;
  NeuronId searchParent = kNoNeuron;
  NeuronId id = kNoNeuron;
};
static_assert(sizeof(Neuron) == 40, "the neuron table holds tens of millions of records");

// The word neuron of the last token of neuron `id`: a word neuron is its own
// last token; a longer context names it in lastWord.
inline NeuronId lastTokenOf(const Neuron& neuron, NeuronId id) { return neuron.order == 1 ? id : neuron.lastWord; }

// Growable storage for the link lists of more than one link. A list
// occupies a block whose capacity is the next power of two of its length;
// outgrown blocks are recycled through one free list per capacity. A block
// holds the linked neurons' lastWords first and the links after them, so
// that looking for a continuation by last word reads one short stretch of
// memory, usually one cache line, instead of visiting every linked neuron.
// A list of one link holds it in its LinkRange (see there), so the spans
// handed out for it point into the range itself.
class LinkArena {
 public:
  // Every offset and block end must fit the 32-bit LinkRange; a block of
  // capacity c takes 2c slots.
  static constexpr std::size_t kMaxSlots = std::size_t{1} << 32;

  std::span<const NeuronId> view(const LinkRange& range) const { return {linksOf(range), range.count}; }
  // A span into a temporary range would dangle for a list of one link.
  std::span<const NeuronId> view(const LinkRange&&) const = delete;
  // The lastWords beside a list of more than one link.
  std::span<const NeuronId> lastWords(const LinkRange& range) const {
    assert(range.count != 1);  // a list of one keeps no lastWord
    return {slots_.data() + range.begin, range.count};
  }
  static NeuronId onlyLink(const LinkRange& range) {
    assert(range.count == 1);
    return static_cast<NeuronId>(range.begin);
  }
  // Both throw std::length_error when the arena would outgrow kMaxSlots,
  // and leave `range` as it was on any failure. `onlyLinkLastWord` is the
  // lastWord of the link a list of one holds, which the arena does not keep.
  void append(LinkRange& range, NeuronId id, NeuronId lastWord, NeuronId onlyLinkLastWord);
  // Gives `range` room for `count` (at most 2^31) links, to be filled
  // through linksToFill() and setLastWord().
  void reserve(LinkRange& range, std::uint32_t count) { range = {count <= 1 ? 0 : blockFor(count), count}; }
  // Makes room at the end for blocks holding `links` links in all, so that
  // blocks taken there (reserve, append) do not move the arena as it fills.
  void reserveBlocks(std::size_t links);
  // Where the links of `range` go, to be filled in list order; their
  // lastWords follow with setLastWord().
  NeuronId* linksToFill(LinkRange& range) { return const_cast<NeuronId*>(linksOf(range)); }
  void setLastWord(const LinkRange& range, std::uint32_t k, NeuronId lastWord) {
    if (range.count != 1) slots_[range.begin + k] = lastWord;
  }
  // Sets the lastWords of a list of several links in list order, one link
  // per call, for a builder that meets them in that order but interleaved
  // with other lists' (see MemoryBuilder). Until the list is full, its last
  // lastWord slot counts the links set as -1 - n, which starts as the
  // kNoNeuron that reserve() leaves there. False, changing nothing, when
  // `child` is not the list's next link.
  bool setNextLastWord(const LinkRange& range, NeuronId child, NeuronId lastWord);
  void prefetchNextLastWord(const LinkRange& range) const {
    if (range.count < 2) return;
    __builtin_prefetch(&slots_[range.begin + range.count - 1]);
    __builtin_prefetch(&slots_[range.begin + capacityOf(range.count)]);
  }
  void clear();

  // The block capacity a list of `count` links occupies: 0, 1, 2, 4, 8, ...
  // (a list of one link takes its block's place, see LinkRange).
  static std::uint32_t capacityOf(std::uint32_t count) { return count == 0 ? 0 : std::bit_ceil(count); }

 private:
  const NeuronId* linksOf(const LinkRange& range) const {
    if (range.count == 1) return reinterpret_cast<const NeuronId*>(&range.begin);
    return slots_.data() + range.begin + capacityOf(range.count);
  }
  std::uint32_t allocate(unsigned sizeClass);
  std::uint32_t blockFor(std::uint32_t count);
  void requireRoomFor(std::size_t slots) const;
  LargeTable<NeuronId> slots_;
  std::vector<std::vector<std::uint32_t>> freeBlocks_;
};

// Finds the continuation of a context by its last word without scanning long
// link lists. Only neurons with more than kIndexedAfter links are indexed;
// shorter lists are scanned directly.
class ContinuationIndex {
 public:
  static constexpr std::uint32_t kIndexedAfter = 8;

  // The continuation of `context` whose lastWord is `word`, or kNoNeuron.
  NeuronId find(NeuronId context, NeuronId word) const {
    if (slots_.empty()) return kNoNeuron;
    const Slot& slot = slots_[slotFor(keyOf(context, word))];
    return slot.key() == kEmpty ? kNoNeuron : slot.child;
  }
  // Starts loading the slot find() will read first.
  void prefetch(NeuronId context, NeuronId word) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[homeSlot(keyOf(context, word))]);
  }
  // Makes room for `more` inserts, so that they cannot fail.
  void reserve(std::size_t more);
  // Records `child` unless the key already has a continuation (the first one
  // in list order wins, as a scan would find it).
  void insert(NeuronId context, NeuronId word, NeuronId child);
  // Inserts a list's links in list order; `lastWords[k]` is the last word
  // of `children[k]`.
  void insertList(NeuronId context, std::span<const NeuronId> children, std::span<const NeuronId> lastWords);
  void clear();
  std::size_t size() const { return used_; }
  // Calls visit(context, word, child) for every entry, in no set order.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (const Slot& slot : slots_)
      if (slot.key() != kEmpty)
        visit(static_cast<NeuronId>(slot.key() >> 32), static_cast<NeuronId>(static_cast<std::uint32_t>(slot.key())),
              slot.child);
  }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  // 12 bytes: the key in two halves, so that no padding follows the child.
  struct Slot {
    std::uint32_t keyHigh = static_cast<std::uint32_t>(kEmpty >> 32);
    std::uint32_t keyLow = static_cast<std::uint32_t>(kEmpty);
    NeuronId child = kNoNeuron;
    Slot() = default;
    Slot(std::uint64_t key, NeuronId id)
        : keyHigh(static_cast<std::uint32_t>(key >> 32)), keyLow(static_cast<std::uint32_t>(key)), child(id) {}
    std::uint64_t key() const { return (std::uint64_t{keyHigh} << 32) | keyLow; }
  };
  static_assert(sizeof(Slot) == 12);
  // Fibonacci hashing: the high bits of the product spread neighbouring ids.
  std::size_t homeSlot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  static std::uint64_t keyOf(NeuronId context, NeuronId word) {
    return (std::uint64_t{static_cast<std::uint32_t>(context)} << 32) | static_cast<std::uint32_t>(word);
  }
  std::size_t slotFor(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = homeSlot(key);
    while (slots_[i].key() != kEmpty && slots_[i].key() != key) i = (i + 1) & mask;
    return i;
  }
  // Probes stay short below a load of 0.7.
  static bool overloaded(std::size_t entries, std::size_t capacity) { return entries * 10 > capacity * 7; }
  bool full(std::size_t more) const { return overloaded(used_ + more, slots_.size()); }
  std::size_t grownCapacity() const { return slots_.empty() ? 1024 : slots_.size() * 2; }
  void grow();
  void rehash(std::size_t capacity);
  LargeTable<Slot> slots_;
  std::size_t used_ = 0;
  unsigned shift_ = 64;
};

// Exact running totals over the neuron table, kept up to date as neurons are
// created and activations raised so that the statistics never need a pass
// over the table.
struct StatisticTotals {
  std::int64_t orderSum = 0;
  std::int64_t activationSum = 0;
  std::int64_t linkCount = 0;
  std::int32_t maxOrder = 0;
  bool operator==(const StatisticTotals&) const = default;
};

// The eight statistics the info panel shows and the memory file stores, in
// the file's order. Computed from the totals whenever they are asked for, so
// no copy can go stale.
struct Statistics {
  std::int32_t neuronCount = 0;
  std::int32_t linkCount = 0;
  std::int32_t orderSum = 0;
  std::int32_t activationSum = 0;
  std::int32_t maxOrder = 0;
  std::int32_t avgConnection = 0;
  std::int32_t avgOrder = 0;
  std::int32_t avgActivation = 0;
};

// A stored part of the Memory as its readers see it: everything a const
// container offers, nothing that changes it. Only the Memory and its
// builder write through to the value.
template <typename T>
class ReadOnly {
 public:
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  operator const T&() const { return value_; }  // NOLINT: reads as the container itself
  std::size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  decltype(auto) operator[](std::size_t i) const { return value_[i]; }
  auto begin() const { return value_.begin(); }
  auto end() const { return value_.end(); }
  decltype(auto) front() const { return value_.front(); }
  decltype(auto) back() const { return value_.back(); }
  auto data() const { return value_.data(); }
  friend bool operator==(const ReadOnly& a, const T& b) { return a.value_ == b; }

 private:
  friend class Memory;
  friend class MemoryBuilder;
  T value_{};
};

// The language model. What the memory file stores is readable by all
// (`neurons`, `vocabulary`, `wordNeuronIds`, `excludedIds`, `name`) and
// changes only through the members below; what is derived from it (the
// lastWords kept beside each link list, the continuation index, the
// running totals, the two word maps, every neuron's chainLength) is
// private and whole after every member returns. A Memory is built from
// stored parts by MemoryBuilder (memory_builder.h), grown by training and
// emptied by clear(). derivedStateMismatch() (memory_check.h) checks the
// promise.
class Memory {
 public:
  // ---- What the memory file stores ----
  ReadOnly<LargeTable<Neuron>> neurons;
  ReadOnly<std::vector<std::u16string>> vocabulary;
  ReadOnly<std::vector<NeuronId>> wordNeuronIds;  // vocabulary[k] is word neuron wordNeuronIds[k]
  ReadOnly<std::vector<std::int32_t>> excludedIds;

  // ---- Reading ----
  // The model's name; nothing derives from it but texts.
  const std::u16string& name() const { return name_; }
  // The text loaded beside the model, which training trains on.
  const Corpus& corpus() const { return corpus_; }
  bool holds(NeuronId id) const { return id >= 0 && static_cast<std::size_t>(id) < neurons.size(); }
  // Fewer than two neurons are no model yet: nothing can be written from
  // them, saved or pruned.
  bool trained() const { return neurons.size() >= 2; }
  const Neuron& at(NeuronId id) const {
    assert(holds(id));
    return neurons.value_[static_cast<std::size_t>(id)];
  }
  // Invalidated by the next createNeuron().
  std::span<const NeuronId> linksOf(NeuronId id) const { return linkArena_.view(at(id).links); }
  // The lastWords of those links, in the same order; not for a list of one
  // link, whose lastWord is only in the linked record.
  std::span<const NeuronId> linkLastWordsOf(NeuronId id) const { return linkArena_.lastWords(at(id).links); }
  // The word neuron of `token`, or kNoNeuron. Exact: no case folding or trimming.
  NeuronId findWord(const std::u16string& token) const;
  // The token of word neuron `id`, or nullptr when `id` is none. Valid
  // until the next addWordNeuron().
  const std::u16string* tokenOf(NeuronId id) const;
  // The continuation of `context` whose lastWord is `word`, first in list
  // order, or kNoNeuron.
  NeuronId findContinuation(NeuronId context, NeuronId word) const;
  // Starts loading what findContinuation(context, word) will read after the
  // context's record, so that look-ups known ahead overlap their cache misses.
  // Cheapest when the context's record was prefetched a while before.
  void prefetchContinuation(NeuronId context, NeuronId word) const;
  // Starts loading the index slot of (context, word) without reading the
  // context's record, so that the slot's miss overlaps the record's; wasted
  // when the context's list is short enough to be scanned.
  void prefetchIndexedContinuation(NeuronId context, NeuronId word) const { continuations_.prefetch(context, word); }
  const StatisticTotals& totals() const { return totals_; }
  Statistics statistics() const;
  // The neurons the statistics count: the table less the excluded ids.
  std::int64_t countedNeurons() const {
    return static_cast<std::int64_t>(neurons.size()) - static_cast<std::int64_t>(excludedIds.size());
  }
  // Changes whenever the model is emptied or replaced, so that caches of
  // word-neuron ids (the corpus keeps one) know when they went stale.
  std::uint64_t generation() const { return generation_; }

  // Whether a list of `links` links is kept in the continuation index
  // (shorter lists are scanned directly).
  static bool indexes(std::uint32_t links) { return links > ContinuationIndex::kIndexedAfter; }
  // Whether the link that made a list `links` long moved it into the index.
  static bool startsIndexing(std::uint32_t links) { return indexes(links) && !indexes(links - 1); }

  // ---- Changing ----
  void rename(std::u16string name) { name_ = std::move(name); }
  // Makes `corpus` the loaded text, in a step that cannot fail. A corpus
  // that trained another memory may cache that memory's word ids, numbered
  // by a generation count of its own: they are dropped.
  void replaceCorpus(Corpus corpus) noexcept {
    std::swap(corpus_, corpus);
    corpus_.forgetWordIds();
  }
  void clearCorpus() { corpus_.clear(); }
  // Registers a token that findWord() does not know yet as a new word neuron.
  NeuronId addWordNeuron(const std::u16string& token);
  // Appends a composite neuron continuing `prefix` and links it from there.
  // The arguments must be existing ids; nothing is checked or deduplicated.
  NeuronId createNeuron(NeuronId prefix, NeuronId suffix, NeuronId lastWord);
  // Raises a neuron's activation by one, keeping the running totals exact.
  void raiseActivation(NeuronId id);
  // Raising a whole suffix chain in two steps (training.h): raiseChainHead()
  // raises `id` alone but counts the raises of its whole chain in the
  // totals; carryChainRaises() then hands what each neuron gained since
  // `startActivations` were taken down to its suffix, from the last neuron
  // to the first. Between the two the totals are exact and the activations
  // below a chain head are not. Needs every suffix to precede its neuron.
  void raiseChainHead(NeuronId id);
  void carryChainRaises(const LargeTable<std::int32_t>& startActivations) noexcept;
  // The generation's link search marks the way it came (generation.h).
  void setSearchParent(NeuronId id, NeuronId parent) {
    assert(holds(id));
    neurons.value_[static_cast<std::size_t>(id)].searchParent = parent;
  }
  // Distinct ids of the table that the statistics and the make-up leave out.
  void setExcludedIds(std::vector<std::int32_t> ids);
  // Makes room for `count` neurons in all; may throw, changes nothing then.
  void reserveNeurons(std::size_t count) { neurons.value_.reserve(count); }
  // Empties the model and names it "unnamed"; the corpus and excludedIds
  // stay.
  void clear();
  // Makes `staged` the model in a step that cannot fail; `staged` receives
  // the previous model. The corpus stays.
  void replaceWith(Memory& staged) noexcept;

 private:
  friend class MemoryBuilder;
  friend std::string derivedStateMismatch(const Memory& m);

  Neuron& cell(NeuronId id) {
    assert(holds(id));
    return neurons.value_[static_cast<std::size_t>(id)];
  }
  NeuronId nextNeuronId() const;
  void indexAllLinks(NeuronId context);

  LinkArena linkArena_;
  ContinuationIndex continuations_;
  StatisticTotals totals_;
  VocabularyIndex words_;  // the two word maps
  std::uint64_t generation_ = 0;
  std::u16string name_ = u"unnamed";
  Corpus corpus_;
};

// Activations are 32-bit and wrap rather than overflow.
inline std::int32_t wrappingAdd(std::int32_t activation, std::uint32_t amount) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(activation) + amount);
}

// The look-ups and the raise every training step makes, defined here so
// that they inline into its loops.

inline NeuronId Memory::findContinuation(NeuronId context, NeuronId word) const {
  const Neuron& neuron = at(context);
  if (indexes(neuron.links.count)) return continuations_.find(context, word);
  if (neuron.links.count == 1) {
    const NeuronId only = LinkArena::onlyLink(neuron.links);
    return at(only).lastWord == word ? only : kNoNeuron;
  }
  if (neuron.links.count == 0) return kNoNeuron;
  std::span<const NeuronId> lastWords = linkArena_.lastWords(neuron.links);
  for (std::size_t k = 0; k < lastWords.size(); ++k)
    if (lastWords[k] == word) return linkArena_.view(neuron.links)[k];
  return kNoNeuron;
}

inline void Memory::prefetchContinuation(NeuronId context, NeuronId word) const {
  const Neuron& neuron = at(context);
  if (indexes(neuron.links.count))
    continuations_.prefetch(context, word);
  else if (neuron.links.count == 1)
    __builtin_prefetch(&at(LinkArena::onlyLink(neuron.links)));
  else if (neuron.links.count > 0)
    __builtin_prefetch(linkArena_.lastWords(neuron.links).data());
}

inline void Memory::raiseChainHead(NeuronId id) {
  Neuron& neuron = cell(id);
  neuron.activation = wrappingAdd(neuron.activation, 1);
  totals_.activationSum += neuron.chainLength;
}

// Neuron ids run from 0 to kMaxNeurons - 1.
inline constexpr std::size_t kMaxNeurons = std::numeric_limits<NeuronId>::max();

// Settings::maxCopiedRun when any run may be copied.
inline constexpr std::int32_t kNoCopyLimit = 0;

struct Settings {
  bool lowerCase = false;
  std::int32_t threshold = 0;
  bool limitLayers = false;
  std::int32_t length = 200;
  bool adventurous = false;
  bool wideAttention = false;
  std::int32_t linkOrder = 2;
  std::int32_t sentenceExtension = 20;
  std::int32_t maxSearch = 100000;
  // The longest run of tokens a generated passage may copy from the corpus
  // (generation.h); kNoCopyLimit: any.
  std::int32_t maxCopiedRun = kNoCopyLimit;
  // The window's Generate keeps the most fluent of this many texts drawn
  // (drafts.h); 1 draws one, as generateText() does.
  std::int32_t draftsPerGenerate = 1;
};

inline const Settings defaultSettings{};

}  // namespace corvane
