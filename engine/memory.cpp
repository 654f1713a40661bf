/*
 * Grows, raises and replaces a language model stored as a table of neuron records. Creating a
 * composite neuron appends its record, links it into its prefix's list in the arena, enters that
 * list in the hash index once it passes eight links, and updates the running totals last. Steps
 * that can throw run before the first visible change or are undone, so a failed call leaves
 * records, links and totals in agreement. A neuron's id is its position in the table; lists, index
 * and word maps all refer to it, so clearing drops them together.
 */
#include "engine/memory.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/statistics.h"

namespace corvane {

static_assert(std::is_nothrow_swappable_v<Corpus>, "replaceCorpus must not fail half-way");

namespace {

// The capacity must be a power of two; its exponent is the class, so 8 gives 3.
unsigned sizeClassOf(std::uint32_t capacity) { return static_cast<unsigned>(std::countr_zero(capacity)); }

// Grows `values` ahead of a push_back so that the push_back cannot throw.
template <typename Vector>
void makeRoomForOne(Vector& values) {
  // Doubling keeps repeated appends cheap; reserving just one more place could move the whole
  // table on every call.
  if (values.size() == values.capacity()) values.reserve(std::max<std::size_t>(16, values.capacity() * 2));
}

}  // namespace

// ---- LinkArena -------------------------------------------------------------

std::uint32_t LinkArena::allocate(unsigned sizeClass) {
  if (sizeClass < freeBlocks_.size() && !freeBlocks_[sizeClass].empty()) {
    std::uint32_t begin = freeBlocks_[sizeClass].back();
    freeBlocks_[sizeClass].pop_back();
    return begin;
  }
  // Twice the capacity, for lastWords and links: class 2 holds 4 links in 8 slots.
  const std::size_t size = std::size_t{2} << sizeClass;
  requireRoomFor(size);
  const auto begin = static_cast<std::uint32_t>(slots_.size());
  slots_.resize(slots_.size() + size, kNoNeuron);
  return begin;
}

// A full list moves to a block of twice the capacity. With 2 links and a third to add, the new
// block has 8 slots: the lastWords go to offsets 0 and 1, the links to 4 and 5, and the new pair
// to 2 and 6. The old block then joins the free list of class 1.
void LinkArena::append(LinkRange& range, NeuronId id, NeuronId lastWord, NeuronId onlyLinkLastWord) {
  if (range.count == 0) {
    range = {static_cast<std::uint32_t>(id), 1};
    return;
  }
  const std::uint32_t capacity = capacityOf(range.count);
  if (range.count == capacity) {
    const std::uint32_t newCapacity = capacity * 2;
    const std::uint32_t newBegin = allocate(sizeClassOf(newCapacity));
    if (range.count == 1) {
      slots_[newBegin] = onlyLinkLastWord;
      // The first block has to be filled from the range itself, whose begin is still a link id.
      // For the same reason there is no old block to recycle.
      slots_[newBegin + newCapacity] = onlyLink(range);
    } else {
      // Iterators are taken only after allocate(), which may move the arena.
      auto from = slots_.begin() + range.begin;
      auto to = slots_.begin() + newBegin;
      std::copy_n(from, range.count, to);
      std::copy_n(from + capacity, range.count, to + newCapacity);
      // Should recycling fail, the new block stays unused and `range` unchanged.
      unsigned oldClass = sizeClassOf(capacity);
      if (freeBlocks_.size() <= oldClass) freeBlocks_.resize(oldClass + 1);
      freeBlocks_[oldClass].push_back(range.begin);
    }
    range.begin = newBegin;
  }
  // The count goes up first because it decides where the links lie: 1 means inside the range, more
  // means behind capacityOf(count) lastWords.
  ++range.count;
  linksToFill(range)[range.count - 1] = id;
  setLastWord(range, range.count - 1, lastWord);
}

// Above 2^31 the next power of two no longer fits 32 bits.
std::uint32_t LinkArena::blockFor(std::uint32_t count) {
  if (count > (1u << 31)) throw std::length_error("a link list holds more than 2^31 links");
  return allocate(sizeClassOf(capacityOf(count)));
}

// The links must be filled in already, since `child` is compared with them. For 3 links the last
// slot reads -1, -2, -3 before the three calls; the third overwrites it with a real lastWord. That
// is not negative, so `set` turns negative and further calls return false.
bool LinkArena::setNextLastWord(const LinkRange& range, NeuronId child, NeuronId lastWord) {
  if (range.count < 2) return false;
  NeuronId& counter = slots_[range.begin + range.count - 1];
  const std::int64_t set = -1 - std::int64_t{counter};  // negative once the list is full
  if (set < 0 || set >= range.count || linksOf(range)[set] != child) return false;
  slots_[range.begin + static_cast<std::uint32_t>(set)] = lastWord;
  if (set + 1 < range.count) counter = static_cast<NeuronId>(-1 - (set + 1));
  return true;
}

void LinkArena::requireRoomFor(std::size_t slots) const {
  if (slots_.size() + slots > kMaxSlots)
    throw std::length_error("the link arena is full: links need more than " + std::to_string(kMaxSlots / 2) +
                            " slots");
}

// Counts two slots per link of block capacity, so a list of 5 links needs 8 counted here for the
// arena to stay in place.
void LinkArena::reserveBlocks(std::size_t links) {
  requireRoomFor(2 * links);
  slots_.reserve(slots_.size() + 2 * links);
}

void LinkArena::clear() {
  LargeTable<NeuronId>().swap(slots_);
  // The recycled offsets point into the slots just dropped and must go with them.
  freeBlocks_.clear();
}

// ---- ContinuationIndex -----------------------------------------------------

// One table of the final size, rather than one per doubling.
void ContinuationIndex::reserve(std::size_t more) {
  if (!full(more)) return;
  std::size_t capacity = grownCapacity();
  while (overloaded(used_ + more, capacity)) capacity *= 2;
  rehash(capacity);
}

// Growing first guarantees an empty slot, without which the probe for an unknown key would not
// end. At 1024 slots the 717th entry triggers the growth, as 7170 exceeds 7168.
void ContinuationIndex::insert(NeuronId context, NeuronId word, NeuronId child) {
  if (full(1)) grow();
  std::uint64_t key = keyOf(context, word);
  Slot& slot = slots_[slotFor(key)];
  if (slot.key() != kEmpty) return;
  slot = Slot(key, child);
  ++used_;
}

void ContinuationIndex::insertList(NeuronId context, std::span<const NeuronId> children,
                                   std::span<const NeuronId> lastWords) {
  // Each insert lands on a random slot: start loading the ones a few links ahead.
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < std::min(kAhead, children.size()); ++k) prefetch(context, lastWords[k]);
  for (std::size_t k = 0; k < children.size(); ++k) {
    if (k + kAhead < children.size()) prefetch(context, lastWords[k + kAhead]);
    insert(context, lastWords[k], children[k]);
  }
}

void ContinuationIndex::grow() { rehash(grownCapacity()); }

// The capacity must be a power of two, for both the probe mask and the shift: 1024 gives a shift
// of 54, keeping the top 10 bits. The shift is set before entries are placed again, as slotFor()
// depends on it.
void ContinuationIndex::rehash(std::size_t capacity) {
  LargeTable<Slot> old(capacity);  // the only step that may fail
  slots_.swap(old);
  shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
  for (const Slot& slot : old)
    if (slot.key() != kEmpty) slots_[slotFor(slot.key())] = slot;
}

void ContinuationIndex::clear() {
  LargeTable<Slot>().swap(slots_);
  used_ = 0;
  // Shifting a 64-bit key by 64 is undefined, so no slot may be computed while the table is empty:
  // find() and prefetch() test for that, and insert() grows first.
  shift_ = 64;
}

// ---- Memory: reading -------------------------------------------------------

NeuronId Memory::findWord(const std::u16string& token) const {
  const std::uint32_t entry = words_.entryOfToken(token, vocabulary.value_);
  return entry == VocabularyIndex::kNoEntry ? kNoNeuron : wordNeuronIds.value_[entry];
}

const std::u16string* Memory::tokenOf(NeuronId id) const {
  const std::uint32_t entry = words_.entryOfWord(id);
  return entry == VocabularyIndex::kNoEntry ? nullptr : &vocabulary.value_[entry];
}

// ---- Memory: changing ------------------------------------------------------

NeuronId Memory::nextNeuronId() const {
  if (neurons.size() >= kMaxNeurons)
    throw std::length_error("the memory is full: it holds " + std::to_string(kMaxNeurons) +
                            " neurons, the most a 32-bit id can name");
  return static_cast<NeuronId>(neurons.size());
}

// Each link's lastWord is read from beside it in the arena rather than from
// the linked neuron.
void Memory::indexAllLinks(NeuronId context) {
  const LinkRange& range = at(context).links;
  continuations_.insertList(context, linkArena_.view(range), linkArena_.lastWords(range));
}

// Everything that may fail comes before the first change.
NeuronId Memory::addWordNeuron(const std::u16string& token) {
  assert(findWord(token) == kNoNeuron);
  const NeuronId id = nextNeuronId();
  makeRoomForOne(neurons.value_);
  makeRoomForOne(vocabulary.value_);
  makeRoomForOne(wordNeuronIds.value_);
  words_.reserve(1);
  // Copying the text may throw, so it happens before the first push_back.
  std::u16string vocabularyEntry = token;
  Neuron neuron;
  neuron.id = id;
  neurons.value_.push_back(neuron);
  vocabulary.value_.push_back(std::move(vocabularyEntry));
  wordNeuronIds.value_.push_back(id);
  words_.add(static_cast<std::uint32_t>(vocabulary.size() - 1), vocabulary.value_, id);

  totals_.orderSum += 1;
  totals_.activationSum += 1;
  totals_.maxOrder = std::max(totals_.maxOrder, 1);
  return id;
}

NeuronId Memory::createNeuron(NeuronId prefix, NeuronId suffix, NeuronId lastWord) {
  assert(holds(prefix) && holds(suffix) && holds(lastWord) && at(lastWord).order == 1);
  const NeuronId id = nextNeuronId();
  Neuron neuron;
  neuron.id = id;
  neuron.prefix = prefix;
  neuron.suffix = suffix;
  neuron.lastWord = lastWord;
  neuron.order = at(prefix).order + 1;
  // Word neurons have length 0, so a neuron whose suffix is a word gets 1, counting itself alone.
  neuron.chainLength = at(suffix).chainLength + 1;
  makeRoomForOne(neurons.value_);
  // The worst case is a list reaching 9 links, which enters all 9 at once. With room made here,
  // indexing after the append cannot fail.
  continuations_.reserve(ContinuationIndex::kIndexedAfter + 1);
  neurons.value_.push_back(neuron);

  LinkRange& links = cell(prefix).links;
  // Read before append(), which replaces the link id in the range with a block offset.
  const NeuronId onlyLinkLastWord = links.count == 1 ? at(LinkArena::onlyLink(links)).lastWord : kNoNeuron;
  try {
    linkArena_.append(links, id, lastWord, onlyLinkLastWord);
  } catch (...) {
    // append() left the prefix's list unchanged, so removing the record restores the model.
    neurons.value_.pop_back();
    throw;
  }
  // A list that just became long enough is indexed whole; a longer one
  // gains its new link.
  if (startsIndexing(links.count))
    indexAllLinks(prefix);
  else if (indexes(links.count))
    continuations_.insert(prefix, lastWord, id);

  totals_.orderSum += neuron.order;
  totals_.activationSum += 1;
  totals_.linkCount += 1;
  totals_.maxOrder = std::max(totals_.maxOrder, neuron.order);
  return id;
}

void Memory::raiseActivation(NeuronId id) {
  std::int32_t& activation = cell(id).activation;
  std::int32_t raised = wrappingAdd(activation, 1);
  // Adds the difference of the stored values rather than 1, so the sum stays exact when an
  // activation wraps from the largest to the smallest value.
  totals_.activationSum += std::int64_t{raised} - activation;
  activation = raised;
}

// Sums of wrapping increments are wrapping additions, so a gain carried in
// one step equals the raises one by one.
void Memory::carryChainRaises(const LargeTable<std::int32_t>& startActivations) noexcept {
  constexpr std::int32_t kNewActivation = Neuron{}.activation;
  LargeTable<Neuron>& table = neurons.value_;
  // Going backwards, each neuron has received the gains of all later ones before passing on its
  // own. If X has suffix Y and Y has word W, two raises of X give X a gain of 2, which Y takes
  // over; W stays as it was. The totals already counted these 4 raises and are left alone.
  for (std::size_t k = table.size(); k-- > 0;) {
    const Neuron& neuron = table[k];
    // Neurons created after the snapshot began at the default activation.
    const std::int32_t start = k < startActivations.size() ? startActivations[k] : kNewActivation;
    const std::uint32_t gained = static_cast<std::uint32_t>(neuron.activation) - static_cast<std::uint32_t>(start);
    if (gained == 0 || neuron.suffix == kNoNeuron) continue;
    assert(static_cast<std::size_t>(neuron.suffix) < k);
    Neuron& suffix = table[static_cast<std::size_t>(neuron.suffix)];
    if (suffix.suffix != kNoNeuron) suffix.activation = wrappingAdd(suffix.activation, gained);
  }
}

// Ids must be distinct, which the assert does not check: countedNeurons() subtracts the list's
// length.
void Memory::setExcludedIds(std::vector<std::int32_t> ids) {
  assert(std::all_of(ids.begin(), ids.end(), [this](std::int32_t id) { return holds(id); }));
  excludedIds.value_ = std::move(ids);
}

void Memory::clear() {
  LargeTable<Neuron>().swap(neurons.value_);
  words_.clear();
  vocabulary.value_.clear();
  wordNeuronIds.value_.clear();
  linkArena_.clear();
  continuations_.clear();
  totals_ = {};
  // Makes cached word ids recognisably stale, since new neurons reuse the same numbers.
  ++generation_;
  name_ = u"unnamed";
}

static_assert(std::is_nothrow_move_constructible_v<Memory> && std::is_nothrow_move_assignable_v<Memory>,
              "replaceWith must not fail half-way");

void Memory::replaceWith(Memory& staged) noexcept {
  // Swapped twice, here and with the whole model below, the corpus ends up where it was.
  std::swap(staged.corpus_, corpus_);
  // The new model continues this one's count, whatever `staged` had: generation 4 is followed by
  // 5.
  staged.generation_ = generation_ + 1;
  std::swap(staged, *this);
}

}  // namespace corvane
