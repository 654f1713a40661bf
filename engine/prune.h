// Pruning: a smaller model that keeps the well-used part of a larger one.
//
// The rule, exact so that a pruned file can be checked against it: word
// neurons (order 1) always stay, with the vocabulary and the word ids; a
// composite neuron stays when its activation is at least `minActivation`
// and its prefix and its suffix stay (the largest such set). Kept neurons
// keep their relative order and get dense new ids; each link list keeps its
// order without the removed neurons; excluded ids of removed neurons are
// dropped and the others renumbered; every searchParent becomes kNoNeuron;
// activations, flags and the name are kept. The result is built by
// MemoryBuilder, so its derived state (and so its statistics) is its own.
// pruneCounts() and PruneCountTable tell what a pruning would keep without
// building the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/memory.h"

namespace corvane {

// What a pruning would keep.
struct PruneCounts {
  std::size_t neurons = 0;   // of the table, excluded ones included
  std::size_t links = 0;
  std::size_t excluded = 0;  // of those neurons, the excluded ids the statistics leave out
  bool operator==(const PruneCounts&) const = default;
};

// `minActivation` is at least 1.
PruneCounts pruneCounts(const Memory& m, std::int32_t minActivation);

// What pruning keeps at every minimum activation, from one pass over the
// model: for choosing one while the counts follow (a pass takes tens of
// milliseconds on a model of millions of neurons). Holds no reference to
// the model.
class PruneCountTable {
 public:
  explicit PruneCountTable(const Memory& m);
  // pruneCounts() of the model it was built from; `minActivation` >= 1.
  PruneCounts at(std::int32_t minActivation) const;
  // The least minimum activation that keeps the word neurons alone, so
  // that any higher one keeps the same: 1 for a model of words alone, the
  // largest int32 when a composite neuron stays even there.
  std::int32_t wordsOnlyFrom() const { return wordsOnlyFrom_; }

 private:
  // How many items stay at each minimum activation, tallied from the
  // highest one each stays at.
  class Tally {
   public:
    void add(std::int32_t level);  // a level below 1 stays at none
    void finish();                 // before the first atLeast()
    std::size_t atLeast(std::int32_t minActivation) const;

   private:
    // Most levels are small: counted by value up to here, the rest sorted.
    static constexpr std::int32_t kCounted = 1 << 16;
    std::vector<std::size_t> byLevel_ = std::vector<std::size_t>(kCounted);  // then: how many at that level or above
    std::vector<std::int32_t> higher_;
  };

  Tally neurons_, links_, excluded_;
  std::int32_t wordsOnlyFrom_ = 1;
};

// The pruned model; `m` stays as it was. The corpus and batch ids are not
// carried over. `minActivation` is at least 1.
Memory pruneModel(const Memory& m, std::int32_t minActivation);

}  // namespace corvane
