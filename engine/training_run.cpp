#include "engine/training_run.h"

#include <exception>
#include <vector>

#include "engine/tokenizer.h"
#include "engine/training.h"

namespace corvane {

TrainingCheck checkTrainingAllowed(const Memory& m) {
  TrainingCheck check{.corpusTokens = m.corpus.size(), .neurons = m.neurons.size()};
  if (check.corpusTokens < check.minimumCorpusTokens)
    check.refusal = TrainingCheck::Refusal::CorpusTooSmall;
  else if (check.neurons > check.maximumNeurons)
    check.refusal = TrainingCheck::Refusal::TooManyNeurons;
  return check;
}

namespace {

// A batch that throws (out of memory, a full table) ends the run as a stop
// request would: the model keeps every neuron made so far.
class RunFlagsReset {
 public:
  RunFlagsReset() = default;
  RunFlagsReset(const RunFlagsReset&) = delete;
  RunFlagsReset& operator=(const RunFlagsReset&) = delete;
  ~RunFlagsReset() {
    if (!std::uncaught_exceptions()) return;
    trainingActive = false;
    taskRunning = false;
  }
};

TrainingProgress progressOf(const Memory& m, std::size_t batch, const std::vector<TrainingBatch>& batches) {
  return {.batch = batch,
          .batchCount = batches.size(),
          .tokensTrained = static_cast<std::size_t>(batches[batch - 1].end),
          .corpusTokens = m.corpus.size(),
          .neurons = m.countedNeurons(),
          .totals = m.totals()};
}

}  // namespace

bool runTraining(Memory& m, const TrainingObserver& afterBatch) {
  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(m.corpus.size()));
  RunFlagsReset resetOnFailure;
  TrainingSession session(m, m.corpus.size());
  trainingActive = true;
  taskRunning = true;
  for (std::size_t k = 0; k < batches.size() && trainingActive; ++k) {
    session.trainBatch(batches[k].begin, batches[k].end);
    if (afterBatch) afterBatch(progressOf(m, k + 1, batches));
  }
  trainingActive = false;
  return taskRunning;
}

}  // namespace corvane
