/*
 * Checks the ids, records and links of a memory file and words the refusals, each with the file
 * offset of the entry at fault. The list and prefix checks stop at their first fault, while
 * recordRefusal(), linkRefusal() and wordMapRefusal() put into words faults that others found.
 * firstOf() then picks between the refusals of two checks. Throughout, an id is tested against the
 * table before anything is looked up by it.
 */
#include "persistence/memory_file_checks.h"

#include <vector>

namespace corvane {

namespace {

std::string outsideTheTable(const StoredParts& parts, std::int64_t id) {
  return " is " + std::to_string(id) + ", outside the table of " + std::to_string(parts.tableSize()) + " neurons";
}

// Where entry k of a list of ids starts, the list's count at `section`.
std::uint64_t idAt(std::uint64_t section, std::size_t k) { return section + 8 + 4 * std::uint64_t{k}; }

}  // namespace

std::optional<Refusal> firstOf(std::optional<Refusal> a, std::optional<Refusal> b) {
  // With one side empty the other is the answer, and with both empty so is the result.
  if (!a) return b;
  if (!b) return a;
  // On a tie `a` is kept.
  return b->before(*a) ? b : a;
}

std::optional<Refusal> checkExcludedIds(const StoredParts& parts, std::span<const std::int32_t> excluded) {
  // One flag per neuron, indexed by id, finds repeats in a single pass without sorting.
  std::vector<bool> seen(parts.records().size());
  for (std::size_t k = 0; k < excluded.size(); ++k) {
    const std::int32_t id = excluded[k];
    const auto refusal = [&](const std::string& what) {
      // With the section at 100, entry 3 is reported at 100 + 8 + 4 * 3 = 120.
      return Refusal{Check::ExcludedIds, idAt(parts.sections().excludedIds, k), RecordFault::None,
                     "excluded id " + std::to_string(k) + what};
    };
    // The range test must come first, as a negative or too large id would index outside `seen`.
    if (!parts.inTable(id)) return refusal(outsideTheTable(parts, id));
    if (seen[static_cast<std::size_t>(id)]) return refusal(" repeats " + std::to_string(id));
    seen[static_cast<std::size_t>(id)] = true;
  }
  return std::nullopt;
}

std::optional<Refusal> checkWordNeuronIds(const StoredParts& parts, std::span<const NeuronId> ids) {
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const NeuronId id = ids[k];
    const auto refusal = [&](const std::string& what) {
      return Refusal{Check::WordNeuronIds, idAt(parts.sections().wordNeuronIds, k), RecordFault::None,
                     "word neuron id of vocabulary entry " + std::to_string(k) + what};
    };
    if (!parts.inTable(id)) return refusal(outsideTheTable(parts, id));
    // Asked only after the range test, because orderOf() requires an id inside the table.
    if (!parts.isWord(id)) return refusal(" names a neuron of order " + std::to_string(parts.orderOf(id)));
  }
  return std::nullopt;
}

// Reads the record again to word the fault, so `fault` must be one that really holds for record j:
// some cases look up neurons that only the earlier checks have shown to exist.
Refusal recordRefusal(const StoredParts& parts, std::size_t j, RecordFault fault) {
  const Neuron& r = parts.records()[j];
  const std::string neuron = "neuron " + std::to_string(j);
  const auto field = [&](const char* name, NeuronId id) { return neuron + ": " + name + outsideTheTable(parts, id); };
  std::string what;
  switch (fault) {
    case RecordFault::None:
      assert(!"a record without a fault has no refusal");
      break;
    case RecordFault::Id: what = neuron + " has id " + std::to_string(r.id); break;
    case RecordFault::Order: what = neuron + " has order " + std::to_string(r.order); break;
    case RecordFault::PrefixOutside: what = field("prefix", r.prefix); break;
    case RecordFault::SuffixOutside: what = field("suffix", r.suffix); break;
    case RecordFault::SearchParentOutside: what = field("searchParent", r.searchParent); break;
    case RecordFault::LastWordOutside: what = field("lastWord", r.lastWord); break;
    case RecordFault::WordWithParts: what = neuron + " is a word neuron with a prefix, suffix or last word"; break;
    case RecordFault::LacksParts:
      what = neuron + " of order " + std::to_string(r.order) + " lacks a prefix, suffix or last word";
      break;
    case RecordFault::PrefixNotShorter: what = neuron + ": prefix is not shorter"; break;
    case RecordFault::SuffixNotShorter: what = neuron + ": suffix is not shorter"; break;
    case RecordFault::LastWordNotAWord: what = neuron + ": lastWord is not a word neuron"; break;
    case RecordFault::SuffixChain:
      // recordFault() gets to this fault only with the suffix inside the table, so the lookup is
      // valid.
      what = neuron + ": suffix chain ends at " + std::to_string(parts.lastTokenOf(r.suffix)) +
             ", not at its last word " + std::to_string(r.lastWord);
      break;
  }
  // The 8 skips the section's count. In the file's layout a record takes 8 + 8 * 4 = 40 bytes, so
  // neuron 2 starts 88 bytes after the section does.
  return {Check::Records, parts.sections().records + 8 + j * kRecordBytes, fault, what};
}

// A record whose other faults come first is refused for them whatever its
// prefix: only a prefix inside the table is looked up.
std::optional<Refusal> checkPrefixOrders(const StoredParts& parts) {
  const std::size_t n = parts.records().size();
  for (std::size_t j = 0; j < n; ++j) {
    const Neuron& r = parts.records()[j];
    // An equal order is refused too. Word neurons, which have no prefix, are passed over by the
    // first test.
    if (r.prefix != kNoNeuron && parts.inTable(r.prefix) && parts.orderOf(r.prefix) >= r.order)
      return recordRefusal(parts, j, RecordFault::PrefixNotShorter);
  }
  return std::nullopt;
}

// `k` counts within neuron j's list and `i` over all lists. If neuron 0 has two links, link 1 of
// neuron 1 has i = 3 and lies 8 + 8 * 2 + 4 * 3 = 36 bytes into the section.
Refusal linkRefusal(const StoredParts& parts, std::size_t j, std::uint64_t i, std::uint32_t k, NeuronId child) {
  assert(!linkLeadsOn(parts, j, child));
  std::string what = "link " + std::to_string(k) + " of neuron " + std::to_string(j);
  // The order of the child can be told only if it is inside the table, so the two cases need
  // different words.
  if (!parts.inTable(child))
    what += outsideTheTable(parts, child);
  else
    what += " leads to neuron " + std::to_string(child) + " of order " + std::to_string(parts.orderOf(child)) +
            ", not " + std::to_string(std::int64_t{parts.records()[j].order} + 1);
  // After the list count and the j + 1 counts of the lists up to this one.
  return {Check::Links, parts.sections().links + 8 + 8 * (j + 1) + 4 * i, RecordFault::None, what};
}

std::optional<Refusal> wordMapRefusal(const StoredParts& parts, std::span<const NeuronId> ids,
                                      std::optional<MemoryBuilder::WordRepeat> repeat) {
  // No repeat means the word maps agree with the vocabulary.
  if (!repeat) return std::nullopt;
  const std::size_t k = repeat->entry;
  assert(k < ids.size());
  // Both kinds of repeat are placed at the entry's word neuron id, whose offset follows from k
  // alone; vocabulary strings vary in length.
  const std::string what =
      repeat->token ? "vocabulary token " + std::to_string(k) + " repeats an earlier token"
                    : "word neuron id of vocabulary entry " + std::to_string(k) + " repeats " + std::to_string(ids[k]);
  return Refusal{Check::WordMaps, idAt(parts.sections().wordNeuronIds, k), RecordFault::None, what};
}

}  // namespace corvane
