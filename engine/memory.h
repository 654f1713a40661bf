// The memory store: the one process-wide language model and the values that
// the training thread and the window share.
//
// Contract
// - There is exactly one Memory (`memory`), one current Settings record
//   (`settings`), one set of run flags and one status text. They live for the
//   whole process and every part of the program reaches them directly.
// - The model only grows by appending: neuron records are never removed or
//   reordered except by clearMemory() or by replacing the whole Memory when a
//   memory file is loaded. A NeuronId stays valid until then.
// - Threads: while a training run is active, the training worker is the only
//   user of `memory` (the window disables every command that could touch
//   it). The status text and the statistics texts (statistics.h) are
//   published under their own locks; the run flags are atomic.
// - Link lists live in one arena owned by the Memory. A span returned by
//   linksOf() is invalidated by the next createNeuron().
// - Limits: at most kMaxNeurons neurons (ids are non-negative 32-bit) and
//   LinkArena::kMaxSlots arena slots (offsets are 32-bit). Reaching one
//   throws std::length_error.
// - Failures: addWordNeuron() and createNeuron() either complete or change
//   nothing (std::bad_alloc, std::length_error), so a training run that
//   fails part-way leaves a consistent model, as a stopped run does.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/corpus.h"
#include "engine/large_pages.h"
#include "engine/neuron_id.h"

namespace corvane {

// The model's big arrays, on large pages (large_pages.h).
template <typename T>
using LargeTable = std::vector<T, LargePageAllocator<T>>;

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
  // suffix chain down to, not including, the word neuron. Maintained by
  // training. A chain is never longer than the order, which fits 31 bits.
  std::uint32_t chainLength : 31 = 0;
  std::uint32_t flag : 1 = 0;
  std::int32_t activation = 1;
  std::int32_t order = 1;
  NeuronId prefix = kNoNeuron;
  NeuronId searchParent = kNoNeuron;
  NeuronId id = kNoNeuron;
};
static_assert(sizeof(Neuron) == 40, "the neuron table holds tens of millions of records");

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
  std::span<const NeuronId> lastWords(const LinkRange& range) const { return {slots_.data() + range.begin, range.count}; }
  static NeuronId onlyLink(const LinkRange& range) { return static_cast<NeuronId>(range.begin); }
  // Both throw std::length_error when the arena would outgrow kMaxSlots,
  // and leave `range` as it was on any failure. `onlyLinkLastWord` is the
  // lastWord of the link a list of one holds, which the arena does not keep.
  void append(LinkRange& range, NeuronId id, NeuronId lastWord, NeuronId onlyLinkLastWord);
  // Gives `range` room for `count` (at most 2^31) links, to be filled
  // through linksToFill() and setLastWord().
  void reserve(LinkRange& range, std::uint32_t count);
  // Makes room at the end for blocks holding `links` links in all, so that
  // blocks taken there (reserve, append) do not move the arena as it fills.
  void reserveBlocks(std::size_t links);
  // Where the links of `range` go, to be filled in list order; their
  // lastWords follow with setLastWord().
  NeuronId* linksToFill(LinkRange& range) { return const_cast<NeuronId*>(linksOf(range)); }
  void setLastWord(const LinkRange& range, std::uint32_t k, NeuronId lastWord) {
    if (range.count != 1) slots_[range.begin + k] = lastWord;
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
  NeuronId find(NeuronId context, NeuronId word) const;
  // Starts loading the slot find() will read first.
  void prefetch(NeuronId context, NeuronId word) const;
  // Makes room for `more` inserts, so that they cannot fail.
  void reserve(std::size_t more);
  // Records `child` unless the key already has a continuation (the first one
  // in list order wins, as a scan would find it).
  void insert(NeuronId context, NeuronId word, NeuronId child);
  // Inserts a list's links in list order; `lastWords[k]` is the last word
  // of `children[k]`.
  void insertList(NeuronId context, std::span<const NeuronId> children, std::span<const NeuronId> lastWords);
  void clear();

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
  std::size_t slotFor(std::uint64_t key) const;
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
};

struct Memory {
  // Statistics (statistics.h), stored in and restored from the memory file.
  std::int32_t neuronCount = 0;
  std::int32_t linkCount = 0;
  std::int32_t orderSum = 0;
  std::int32_t activationSum = 0;
  std::int32_t avgConnection = 0;
  std::int32_t avgOrder = 0;
  std::int32_t maxOrder = 0;
  std::int32_t avgActivation = 0;

  LargeTable<Neuron> neurons;
  std::vector<NeuronId> batchIds;
  std::vector<std::int32_t> excludedIds;
  Corpus corpus;
  std::vector<std::u16string> vocabulary;
  std::vector<NeuronId> wordNeuronIds;
  std::unordered_map<std::u16string, NeuronId> wordToId;
  std::unordered_map<NeuronId, std::u16string> idToWord;
  std::u16string name = u"unnamed";

  LinkArena linkArena;
  ContinuationIndex continuations;
  StatisticTotals totals;
  // Changes whenever the model is emptied or replaced, so that caches of
  // word-neuron ids (the corpus keeps one) know when they went stale.
  std::uint64_t generation = 0;

  std::span<const NeuronId> linksOf(NeuronId id) const {
    return linkArena.view(neurons[static_cast<std::size_t>(id)].links);
  }
  Neuron& at(NeuronId id) { return neurons[static_cast<std::size_t>(id)]; }
  const Neuron& at(NeuronId id) const { return neurons[static_cast<std::size_t>(id)]; }
};

extern Memory memory;

// Neuron ids run from 0 to kMaxNeurons - 1.
inline constexpr std::size_t kMaxNeurons = std::numeric_limits<NeuronId>::max();

// Registers a token that wordToId does not hold yet as a new word neuron.
NeuronId addWordNeuron(const std::u16string& token);

// Appends a composite neuron continuing `prefix` and links it from there.
// The arguments must be existing ids; nothing is checked or deduplicated.
NeuronId createNeuron(NeuronId prefix, NeuronId suffix, NeuronId lastWord);

// The continuation of `context` whose lastWord is `word`, first in list
// order, or kNoNeuron.
NeuronId findContinuation(NeuronId context, NeuronId word);

// Starts loading what findContinuation(context, word) will read after the
// context's record, so that look-ups known ahead overlap their cache misses.
// Cheapest when the context's record was prefetched a while before.
void prefetchContinuation(NeuronId context, NeuronId word);

// Activations are 32-bit and wrap rather than overflow.
inline std::int32_t wrappingAdd(std::int32_t activation, std::uint32_t amount) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(activation) + amount);
}

// Raises a neuron's activation by one, keeping the running totals exact.
void raiseActivation(NeuronId id);

// Empties the model (neurons, vocabulary, word maps, batch ids), names it
// "unnamed" and refreshes the statistics. The corpus, excludedIds and the
// settings stay as they are.
void clearMemory();

// Empties the corpus and the batch ids and refreshes the statistics; the
// model stays as it is.
void clearCorpus();

// Makes the model built in `staged` the current one in a step that cannot
// fail; `staged` receives the previous model. The loaded corpus stays.
void replaceModel(Memory& staged) noexcept;

struct Settings {
  bool lowerCase = false;
  std::u16string modelName = u"unnamed";
  std::int32_t threshold = 0;
  bool limitLayers = false;
  std::int32_t length = 200;
  bool adventurous = false;
  bool wideAttention = false;
  std::int32_t linkOrder = 2;
  std::int32_t sentenceExtension = 20;
  std::int32_t maxSearch = 100000;
};

inline const Settings defaultSettings{};
extern Settings settings;

// Run flags of a training run.
extern std::atomic<bool> trainingActive;
extern std::atomic<bool> taskRunning;
extern std::atomic<std::int32_t> progressPercent;

// The short status word shown by the window: "idle", "training...",
// "loading...", "saving...", "finalizing...". Both threads write it.
void setStatusText(const std::string& text);
std::string statusText();

}  // namespace corvane
