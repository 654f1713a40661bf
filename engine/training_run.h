// A whole training run over the loaded corpus: the checks that may refuse
// it and the batch loop. The window's worker thread and the command-line
// tool both run training through here.
//
// runTraining() sets trainingActive, taskRunning and the status text as a
// run goes; clearing trainingActive from another thread stops the run
// before the next batch.
#pragma once

#include <cstddef>
#include <functional>

namespace corvane {

class Memory;

inline constexpr std::size_t kMinimumCorpusTokens = 10000;
inline constexpr std::size_t kMaximumNeuronsToStart = 20000001;

enum class TrainingRefusal { None, SmallDataSize, MaximumLimit };

struct RefusalMessage {
  const char* caption;
  const char* text;
};

TrainingRefusal checkTrainingAllowed(const Memory& m);
RefusalMessage refusalMessage(TrainingRefusal refusal);

// Called after each trained batch, with the batches done and their total.
using BatchObserver = std::function<void(std::size_t done, std::size_t total)>;

// Trains every batch of `m`'s corpus into `m` unless stopped. Returns true when all
// batches were trained without a stop request. An exception from a batch
// (std::bad_alloc, std::length_error at the memory's limits) clears the run
// flags and propagates; the model stays consistent (memory.h).
bool runTraining(Memory& m, const BatchObserver& afterBatch = {});

}  // namespace corvane
