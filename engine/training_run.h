// A whole training run over the loaded corpus: the check that may refuse
// it and the batch loop. The window's worker thread and the command-line
// tool both run training through here; each words what it shows from the
// values below.
//
// A stop requested from another thread ends the run before its next batch.
// runTraining() writes no display text: the front ends publish what they
// show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "engine/memory.h"
#include "engine/training.h"

namespace corvane {

inline constexpr std::size_t kMinimumCorpusTokens = 10000;
inline constexpr std::size_t kMaximumNeuronsToStart = 20000001;

// Whether a run may start, and the figures that decide it.
struct TrainingCheck {
  enum class Refusal { None, CorpusTooSmall, TooManyNeurons };
  Refusal refusal = Refusal::None;
  std::size_t corpusTokens = 0;
  std::size_t minimumCorpusTokens = kMinimumCorpusTokens;
  std::size_t neurons = 0;  // the table's records
  std::size_t maximumNeurons = kMaximumNeuronsToStart;
  bool allowed() const { return refusal == Refusal::None; }
};

TrainingCheck checkTrainingAllowed(const Memory& m);

// Where a run stands after a trained batch.
struct TrainingProgress {
  std::size_t batch = 0;  // batches trained in this run, from 1
  std::size_t batchCount = 0;
  std::size_t tokensTrained = 0;  // corpus tokens trained in this run so far: the end of batch `batch`
  std::size_t corpusTokens = 0;
  std::int64_t neurons = 0;  // as the statistics count them: the table less the excluded ids
  StatisticTotals totals;

  // The share of batches done, in whole percent rounded down.
  std::int32_t percent() const {
    return batchCount == 0 ? 0
                           : static_cast<std::int32_t>(static_cast<double>(batch) / static_cast<double>(batchCount) * 100.0);
  }
};

// Called on the training thread after each trained batch. The totals, and
// so Memory::statistics(), are exact then. Activations are not: training
// may defer the raises of a suffix chain to its head (training.h), so a
// neuron below a chain head can lag behind what the batches gave it until
// the run ends. Settling them after each batch would cost a pass over the
// whole table per batch, so the observer must not read activations; they
// are exact once runTraining() returns or throws.
using TrainingObserver = std::function<void(const TrainingProgress&)>;

enum class TrainingOutcome {
  Completed,  // every batch trained
  Stopped,    // a stop was requested before the run ended
};

// Trains every batch of `m`'s corpus into `m` until `stop` is requested.
// An exception from a batch (std::bad_alloc, std::length_error at the
// memory's limits) propagates; the model stays consistent (memory.h) and
// keeps what the batches before it, and the part done, added.
TrainingOutcome runTraining(Memory& m, const TrainingOptions& options, std::stop_token stop = {},
                            const TrainingObserver& afterBatch = {});

}  // namespace corvane
