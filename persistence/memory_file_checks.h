// The checks of a memory file's parts once they are read: every stored id
// against the table, and the shape training and generation rely on. Word
// neurons stand alone; a composite neuron has a shorter prefix and suffix
// and a word as last word, its suffix chain ends at that word, and it
// continues its list's owner by one token. Whatever passes can be trained
// on and saves to a file that passes again.
//
// Each check answers the first fault it finds as a Refusal, or nothing;
// Refusal::before() orders the refusals of different checks as the loader
// has always reported them, so that a file with several faults gets one
// message, and always the same. Messages are only put together for a
// refusal: the checks that run per record and per link decide in line and
// leave the words to a cold function.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "engine/memory_builder.h"
#include "persistence/memory_file_format.h"
#include "persistence/memory_file_reader.h"

namespace corvane {

// The checks in the order their refusals come: the parts in file order,
// then the word maps, whose repeats were always reported last.
enum class Check : std::uint8_t { ExcludedIds, WordNeuronIds, Records, Links, WordMaps };

// What is wrong with a record, in the order a record's fields are checked.
enum class RecordFault : std::uint8_t {
  None,
  Id,
  Order,
  PrefixOutside,
  SuffixOutside,
  SearchParentOutside,
  LastWordOutside,
  WordWithParts,
  LacksParts,
  PrefixNotShorter,
  SuffixNotShorter,
  LastWordNotAWord,
  SuffixChain,
};

struct Refusal {
  Check check;
  // Where the entry at fault starts in the file.
  std::uint64_t offset;
  // Which of a record's checks refused it, for Check::Records.
  RecordFault fault = RecordFault::None;
  std::string what;

  std::string text() const { return refusalText(what, offset); }
  // Whether this refusal is reported rather than `other`: the earlier
  // check, then the earlier entry, then the earlier check of one record.
  bool before(const Refusal& other) const {
    return std::tie(check, offset, fault) < std::tie(other.check, other.offset, other.fault);
  }
};

// Whichever of the two is reported.
std::optional<Refusal> firstOf(std::optional<Refusal> a, std::optional<Refusal> b);

// The parts as read and where their sections start: what the checks look
// at. A neuron is looked up only once its id is known to be inside the
// table.
class StoredParts {
 public:
  StoredParts(const MemoryBuilder& builder, const WordBits& words, const Sections& sections)
      : builder_(builder), words_(words), sections_(sections) {}

  const LargeTable<Neuron>& records() const { return builder_.records(); }
  const Sections& sections() const { return sections_; }
  std::int64_t tableSize() const { return static_cast<std::int64_t>(records().size()); }
  bool inTable(std::int64_t id) const { return id >= 0 && id < tableSize(); }
  // For an id inside the table, as are those below.
  const Neuron& record(NeuronId id) const {
    assert(inTable(id));
    return records()[static_cast<std::size_t>(id)];
  }
  std::int32_t orderOf(NeuronId id) const { return record(id).order; }
  bool isWord(NeuronId id) const { return words_.has(id); }
  // The token a neuron ends with: its own for a word neuron.
  NeuronId lastTokenOf(NeuronId id) const { return corvane::lastTokenOf(record(id), id); }

  // What the builder's index asks of its source (memory_builder.h).
  NeuronId lastWordOf(NeuronId child) const { return inTable(child) ? lastTokenOf(child) : kNoNeuron; }
  void prefetch(NeuronId id) const {
    if (inTable(id)) __builtin_prefetch(&records()[static_cast<std::size_t>(id)]);
  }

 private:
  const MemoryBuilder& builder_;
  const WordBits& words_;
  const Sections& sections_;
};

// Distinct ids inside the table, so that the statistics' count of the
// neurons left never goes below zero.
std::optional<Refusal> checkExcludedIds(const StoredParts& parts, std::span<const std::int32_t> excluded);

// Each a word neuron's.
std::optional<Refusal> checkWordNeuronIds(const StoredParts& parts, std::span<const NeuronId> ids);

// The first fault of record j but one: whether its prefix is shorter is
// checkPrefixOrders()' to tell, where the links do not show it.
inline RecordFault recordFault(const StoredParts& parts, std::size_t j) {
  const Neuron& r = parts.records()[j];
  if (r.id != static_cast<std::int64_t>(j)) return RecordFault::Id;
  if (r.order < 1 || r.order > parts.tableSize()) return RecordFault::Order;
  const auto outside = [&](NeuronId id) { return id != kNoNeuron && !parts.inTable(id); };
  if (outside(r.prefix)) return RecordFault::PrefixOutside;
  if (outside(r.suffix)) return RecordFault::SuffixOutside;
  if (outside(r.searchParent)) return RecordFault::SearchParentOutside;
  if (outside(r.lastWord)) return RecordFault::LastWordOutside;
  const bool word = r.order == 1;
  const int given = (r.prefix != kNoNeuron) + (r.suffix != kNoNeuron) + (r.lastWord != kNoNeuron);
  if (word && given != 0) return RecordFault::WordWithParts;
  if (!word && given != 3) return RecordFault::LacksParts;
  if (word) return RecordFault::None;
  if (parts.orderOf(r.suffix) >= r.order) return RecordFault::SuffixNotShorter;
  if (!parts.isWord(r.lastWord)) return RecordFault::LastWordNotAWord;
  // By induction over the falling orders, this makes the whole chain end there.
  if (parts.lastTokenOf(r.suffix) != r.lastWord) return RecordFault::SuffixChain;
  return RecordFault::None;
}

// The words for a fault recordFault() or checkPrefixOrders() found.
[[gnu::cold]] Refusal recordRefusal(const StoredParts& parts, std::size_t j, RecordFault fault);

// Every record by recordFault(), in table order, up to the first fault;
// `passed(j)` is called for each record that passes while it is at hand.
template <typename Passed>
std::optional<Refusal> checkRecords(const StoredParts& parts, Passed&& passed) {
  constexpr std::size_t kAhead = 16;
  const std::size_t n = parts.records().size();
  for (std::size_t j = 0; j < n; ++j) {
    if (j + kAhead < n) parts.prefetch(parts.records()[j + kAhead].suffix);
    if (const RecordFault fault = recordFault(parts, j); fault != RecordFault::None) [[unlikely]]
      return recordRefusal(parts, j, fault);
    passed(j);
  }
  return std::nullopt;
}

// The first record whose prefix is not shorter than itself. Links placed
// along prefixes prove that every prefix is one token shorter, and this
// check is left out then. Faults recordFault() finds first in the same
// record come before it by their RecordFault.
std::optional<Refusal> checkPrefixOrders(const StoredParts& parts);

// Whether link k of neuron j leads to `child` as a link must: to a neuron
// inside the table one token longer than j.
inline bool linkLeadsOn(const StoredParts& parts, std::size_t j, NeuronId child) {
  // Wide: the records are checked after the links, and an order may be the largest int.
  return parts.inTable(child) && parts.orderOf(child) == std::int64_t{parts.records()[j].order} + 1;
}

// The words for a link linkLeadsOn() refused: link k of neuron j, link i
// of the model.
[[gnu::cold]] Refusal linkRefusal(const StoredParts& parts, std::size_t j, std::uint64_t i, std::uint32_t k,
                                  NeuronId child);

// A token or a word neuron listed twice would make the two word maps
// disagree with the vocabulary: the repeat the builder's fillWordMaps()
// met first, if any.
std::optional<Refusal> wordMapRefusal(const StoredParts& parts, std::span<const NeuronId> ids,
                                      std::optional<MemoryBuilder::WordRepeat> repeat);

}  // namespace corvane
