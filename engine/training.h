// Training: grows the Memory from the corpus, one batch at a time.
//
// Called only by the training worker (or the command-line tool), once per
// batch in corpus order. Deterministic: draws no random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/large_pages.h"
#include "engine/memory.h"

namespace corvane {

// What shapes the growth (Settings' fields of the same names).
struct TrainingOptions {
  // A continuation grows a longer context only while its activation is
  // above this.
  std::int32_t threshold = 0;
  // Whether a context with more than one continuation stops growing.
  bool limitLayers = false;
};

inline TrainingOptions trainingOptionsOf(const Settings& settings) {
  return {.threshold = settings.threshold, .limitLayers = settings.limitLayers};
}

// A run of batches over one model, `m`, which it alone uses meanwhile. Every token raises the activation of the
// neuron it continues to and of that neuron's whole suffix chain; walking
// the chain for every token is the largest cost of training (and grows with
// the model's order: a corpus of one repeated character builds chains
// thousands of neurons long). Where the result cannot depend on it, the
// session raises only the neuron where a chain starts (its record is read
// anyway) and carries the gains down the chains in one pass when it ends,
// which gives every activation the same value. The running totals (and so the statistics
// after each batch) stay exact throughout; the activations themselves are
// exact again once the session ends, also when a batch throws. Once the
// neuron table outgrows the heap, a session keeps one helper thread that
// commits the table's next pages (large_pages.h); it never reads the model.
class TrainingSession {
 public:
  // `tokens`: about how many corpus tokens the session will train, used to
  // make room for the neurons ahead.
  TrainingSession(Memory& m, const TrainingOptions& options, std::size_t tokens);
  ~TrainingSession();
  TrainingSession(const TrainingSession&) = delete;
  TrainingSession& operator=(const TrainingSession&) = delete;

  void trainBatch(std::int32_t begin, std::int32_t end);

 private:
  bool recordStartActivations() noexcept;
  void settle() noexcept;
  void trainTokens(std::int32_t begin, std::int32_t end);
  void commitNeuronPagesAhead(std::size_t neuronsBefore);

  Memory& memory_;
  const TrainingOptions options_;
  // The word neuron of each token of the batch being trained.
  std::vector<NeuronId> batchIds_;
  bool deferring_ = false;
  // The activation of every neuron the model held when the session began;
  // neurons made since began at a new neuron's activation. What an
  // activation gained since is what still has to be carried down its chain.
  LargeTable<std::int32_t> startActivations_;
  // No activation is below this (a new neuron starts at 1).
  std::int32_t lowestActivation_ = 1;
  // How many more raises any one activation can take before it could wrap.
  std::int64_t headroom_ = 0;
  CommitAhead neuronPages_;
};

// Trains one batch in a session of its own.
void trainBatch(Memory& m, const TrainingOptions& options, std::int32_t begin, std::int32_t end);

}  // namespace corvane
