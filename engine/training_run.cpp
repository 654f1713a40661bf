#include "engine/training_run.h"

#include <exception>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training.h"

namespace corvane {

TrainingRefusal checkTrainingAllowed(const Memory& m) {
  if (m.corpus.size() < kMinimumCorpusTokens) return TrainingRefusal::SmallDataSize;
  if (m.neurons.size() > kMaximumNeuronsToStart) return TrainingRefusal::MaximumLimit;
  return TrainingRefusal::None;
}

RefusalMessage refusalMessage(TrainingRefusal refusal) {
  switch (refusal) {
    case TrainingRefusal::SmallDataSize:
      return {"Small Data Size", " Cannot train on small text! \n\n Your should load at least 10000 words"};
    case TrainingRefusal::MaximumLimit:
      return {"Maximum Limit Reached", "Model reached the Maximum Limit!\n It has > 20 Million Neurons!"};
    case TrainingRefusal::None:
      break;
  }
  return {"", ""};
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
    setStatusText("idle");
  }
};

}  // namespace

bool runTraining(Memory& m, const BatchObserver& afterBatch) {
  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(m.corpus.size()));
  RunFlagsReset resetOnFailure;
  TrainingSession session(m, m.corpus.size());
  trainingActive = true;
  setStatusText("training...");
  taskRunning = true;
  for (std::size_t k = 0; k < batches.size(); ++k) {
    if (!trainingActive) {
      setStatusText("idle");
      break;
    }
    session.trainBatch(batches[k].begin, batches[k].end);
    refreshStatistics(m);
    progressPercent = static_cast<std::int32_t>(static_cast<double>(k + 1) / static_cast<double>(batches.size()) * 100.0);
    if (afterBatch) afterBatch(k + 1, batches.size());
  }
  trainingActive = false;
  return taskRunning;
}

}  // namespace corvane
