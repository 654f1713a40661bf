#include "engine/memory.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/huge_pages.h"
#include "engine/statistics.h"

namespace corvane {

Memory memory;
Settings settings;
std::atomic<bool> trainingActive{false};
std::atomic<bool> taskRunning{false};
std::atomic<std::int32_t> progressPercent{0};

namespace {

std::mutex statusMutex;
std::string currentStatus = "idle";

// The block capacity a list of `count` links occupies: 0, 1, 2, 4, 8, ...
std::uint32_t blockCapacity(std::uint32_t count) { return count == 0 ? 0 : std::bit_ceil(count); }

unsigned sizeClassOf(std::uint32_t capacity) { return static_cast<unsigned>(std::countr_zero(capacity)); }

// Activations are 32-bit and wrap rather than overflow.
std::int32_t plusOne(std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

void indexAllLinks(const Memory& m, NeuronId context, ContinuationIndex& index) {
  for (NeuronId child : m.linksOf(context)) index.insert(context, m.at(child).lastWord, child);
}

// Grows `values` ahead of a push_back so that the push_back cannot throw.
template <typename T>
void makeRoomForOne(std::vector<T>& values) {
  if (values.size() == values.capacity()) values.reserve(std::max<std::size_t>(16, values.capacity() * 2));
}

NeuronId nextNeuronId() {
  if (memory.neurons.size() >= kMaxNeurons)
    throw std::length_error("the memory is full: it holds " + std::to_string(kMaxNeurons) +
                            " neurons, the most a 32-bit id can name");
  return static_cast<NeuronId>(memory.neurons.size());
}

}  // namespace

// ---- LinkArena -------------------------------------------------------------

std::uint32_t LinkArena::allocate(unsigned sizeClass) {
  if (sizeClass < freeBlocks_.size() && !freeBlocks_[sizeClass].empty()) {
    std::uint32_t begin = freeBlocks_[sizeClass].back();
    freeBlocks_[sizeClass].pop_back();
    return begin;
  }
  const std::size_t size = std::size_t{1} << sizeClass;
  if (links_.size() + size > kMaxSlots)
    throw std::length_error("the link arena is full: links need more than " + std::to_string(kMaxSlots) + " slots");
  const auto begin = static_cast<std::uint32_t>(links_.size());
  links_.resize(links_.size() + size, kNoNeuron);
  try {
    lastWords_.resize(links_.size(), kNoNeuron);
  } catch (...) {
    links_.resize(begin);
    throw;
  }
  return begin;
}

void LinkArena::append(LinkRange& range, NeuronId id, NeuronId lastWord) {
  std::uint32_t capacity = blockCapacity(range.count);
  if (range.count == capacity) {
    std::uint32_t newBegin = allocate(capacity == 0 ? 0 : sizeClassOf(capacity) + 1);
    std::copy_n(links_.begin() + range.begin, range.count, links_.begin() + newBegin);
    std::copy_n(lastWords_.begin() + range.begin, range.count, lastWords_.begin() + newBegin);
    // Should recycling fail, the new block stays unused and `range` unchanged.
    if (capacity != 0) {
      unsigned oldClass = sizeClassOf(capacity);
      if (freeBlocks_.size() <= oldClass) freeBlocks_.resize(oldClass + 1);
      freeBlocks_[oldClass].push_back(range.begin);
    }
    range.begin = newBegin;
  }
  set(range, range.count, id, lastWord);
  ++range.count;
}

void LinkArena::reserve(LinkRange& range, std::uint32_t count) {
  if (count > (1u << 31)) throw std::length_error("a link list holds more than 2^31 links");
  const std::uint32_t begin = count == 0 ? 0 : allocate(sizeClassOf(blockCapacity(count)));
  range = {begin, count};
}

void LinkArena::reserveSlots(std::size_t slots) {
  if (links_.size() + slots > kMaxSlots)
    throw std::length_error("the link arena is full: links need more than " + std::to_string(kMaxSlots) + " slots");
  reserveOnHugePages(links_, links_.size() + slots);
  reserveOnHugePages(lastWords_, links_.size() + slots);
}

void LinkArena::clear() {
  std::vector<NeuronId>().swap(links_);
  std::vector<NeuronId>().swap(lastWords_);
  freeBlocks_.clear();
}

// ---- ContinuationIndex -----------------------------------------------------

namespace {
std::uint64_t continuationKey(NeuronId context, NeuronId word) {
  return (std::uint64_t{static_cast<std::uint32_t>(context)} << 32) | static_cast<std::uint32_t>(word);
}
}  // namespace

std::size_t ContinuationIndex::slotFor(std::uint64_t key) const {
  // Fibonacci hashing: the high bits of the product spread neighbouring ids.
  std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  while (slots_[i].key != kEmpty && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

NeuronId ContinuationIndex::find(NeuronId context, NeuronId word) const {
  if (slots_.empty()) return kNoNeuron;
  const Slot& slot = slots_[slotFor(continuationKey(context, word))];
  return slot.key == kEmpty ? kNoNeuron : slot.child;
}

// One allocation of the final size, rather than a doubling per step.
void ContinuationIndex::reserve(std::size_t more) {
  if (!full(more)) return;
  std::size_t capacity = slots_.empty() ? 1024 : slots_.size() * 2;
  while ((used_ + more) * 10 > capacity * 7) capacity *= 2;
  rehash(capacity);
}

void ContinuationIndex::insert(NeuronId context, NeuronId word, NeuronId child) {
  if (full(1)) grow();
  std::uint64_t key = continuationKey(context, word);
  Slot& slot = slots_[slotFor(key)];
  if (slot.key != kEmpty) return;
  slot = {key, child};
  ++used_;
}

void ContinuationIndex::grow() { rehash(slots_.empty() ? 1024 : slots_.size() * 2); }

void ContinuationIndex::rehash(std::size_t capacity) {
  std::vector<Slot> old;
  reserveOnHugePages(old, capacity);  // the only step that may fail
  old.assign(capacity, Slot{kEmpty, kNoNeuron});
  slots_.swap(old);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (const Slot& slot : old)
    if (slot.key != kEmpty) slots_[slotFor(slot.key)] = slot;
}

void ContinuationIndex::clear() {
  std::vector<Slot>().swap(slots_);
  used_ = 0;
  shift_ = 64;
}

// ---- Memory operations -----------------------------------------------------

// Everything that may fail comes before the first change that would need
// undoing, apart from the one map entry rolled back below.
NeuronId addWordNeuron(const std::u16string& token) {
  const NeuronId id = nextNeuronId();
  makeRoomForOne(memory.neurons);
  makeRoomForOne(memory.vocabulary);
  makeRoomForOne(memory.wordNeuronIds);
  std::u16string vocabularyEntry = token;
  const auto wordEntry = memory.wordToId.emplace(token, id).first;
  try {
    memory.idToWord.emplace(id, token);
  } catch (...) {
    memory.wordToId.erase(wordEntry);
    throw;
  }
  Neuron neuron;
  neuron.id = id;
  memory.neurons.push_back(neuron);
  memory.vocabulary.push_back(std::move(vocabularyEntry));
  memory.wordNeuronIds.push_back(id);

  StatisticTotals& totals = memory.totals;
  totals.orderSum += 1;
  totals.activationSum += 1;
  totals.maxOrder = std::max(totals.maxOrder, 1);
  return id;
}

NeuronId createNeuron(NeuronId prefix, NeuronId suffix, NeuronId lastWord) {
  const NeuronId id = nextNeuronId();
  Neuron neuron;
  neuron.id = id;
  neuron.prefix = prefix;
  neuron.suffix = suffix;
  neuron.lastWord = lastWord;
  neuron.order = memory.at(prefix).order + 1;
  makeRoomForOne(memory.neurons);
  memory.continuations.reserve(ContinuationIndex::kIndexedAfter + 1);
  memory.neurons.push_back(neuron);

  LinkRange& links = memory.at(prefix).links;
  try {
    memory.linkArena.append(links, id, lastWord);
  } catch (...) {
    memory.neurons.pop_back();
    throw;
  }
  if (links.count == ContinuationIndex::kIndexedAfter + 1)
    indexAllLinks(memory, prefix, memory.continuations);
  else if (links.count > ContinuationIndex::kIndexedAfter)
    memory.continuations.insert(prefix, lastWord, id);

  StatisticTotals& totals = memory.totals;
  totals.orderSum += neuron.order;
  totals.activationSum += 1;
  totals.linkCount += 1;
  totals.maxOrder = std::max(totals.maxOrder, neuron.order);
  return id;
}

NeuronId findContinuation(NeuronId context, NeuronId word) {
  const Neuron& neuron = memory.at(context);
  if (neuron.links.count > ContinuationIndex::kIndexedAfter) return memory.continuations.find(context, word);
  std::span<const NeuronId> lastWords = memory.linkArena.lastWords(neuron.links);
  for (std::size_t k = 0; k < lastWords.size(); ++k)
    if (lastWords[k] == word) return memory.linkArena.view(neuron.links)[k];
  return kNoNeuron;
}

void raiseActivation(NeuronId id) {
  std::int32_t& activation = memory.at(id).activation;
  std::int32_t raised = plusOne(activation);
  memory.totals.activationSum += std::int64_t{raised} - activation;
  activation = raised;
}

void clearMemory() {
  std::vector<Neuron>().swap(memory.neurons);
  memory.wordToId.clear();
  memory.idToWord.clear();
  memory.vocabulary.clear();
  memory.wordNeuronIds.clear();
  memory.batchIds.clear();
  memory.linkArena.clear();
  memory.continuations.clear();
  memory.totals = {};
  ++memory.generation;
  memory.name = u"unnamed";
  refreshStatistics();
}

void clearCorpus() {
  memory.corpus.clear();
  memory.batchIds.clear();
  refreshStatistics();
}

// The index is sized once for all its entries, and each link's lastWord is
// read from beside it in the arena rather than from the linked neuron.
void rebuildDerivedState(Memory& m) {
  m.totals = countTotals(m);
  m.continuations.clear();
  const auto indexed = [](const Neuron& neuron) { return neuron.links.count > ContinuationIndex::kIndexedAfter; };
  std::size_t entries = 0;
  for (const Neuron& neuron : m.neurons)
    if (indexed(neuron)) entries += neuron.links.count;
  m.continuations.reserve(entries);
  for (const Neuron& neuron : m.neurons) {
    if (!indexed(neuron)) continue;
    const std::span<const NeuronId> children = m.linkArena.view(neuron.links);
    const std::span<const NeuronId> lastWords = m.linkArena.lastWords(neuron.links);
    for (std::size_t k = 0; k < children.size(); ++k) m.continuations.insert(neuron.id, lastWords[k], children[k]);
  }
}

static_assert(std::is_nothrow_move_constructible_v<Memory> && std::is_nothrow_move_assignable_v<Memory>,
              "replaceModel must not fail half-way");

void replaceModel(Memory& staged) noexcept {
  std::swap(staged.corpus, memory.corpus);
  staged.generation = memory.generation + 1;
  staged.batchIds.clear();
  std::swap(staged, memory);
}

void setStatusText(const std::string& text) {
  std::lock_guard lock(statusMutex);
  currentStatus = text;
}

std::string statusText() {
  std::lock_guard lock(statusMutex);
  return currentStatus;
}

}  // namespace corvane
