/*
 * Decides from two sizes whether a run may start, and trains a corpus batch by batch in one
 * session, reporting after each batch. runTraining() does not consult the check, so a caller that
 * wants it must ask first.
 */
#include "engine/training_run.h"

#include <vector>

#include "engine/tokenizer.h"
#include "engine/training.h"

namespace corvane {

TrainingCheck checkTrainingAllowed(const Memory& m) {
  TrainingCheck check{.corpusTokens = m.corpus().size(), .neurons = m.neurons.size()};
  // When both limits are broken, the small corpus is what gets reported. Exactly 10000 tokens or
  // 20000001 neurons still pass.
  if (check.corpusTokens < check.minimumCorpusTokens)
    check.refusal = TrainingCheck::Refusal::CorpusTooSmall;
  else if (check.neurons > check.maximumNeurons)
    check.refusal = TrainingCheck::Refusal::TooManyNeurons;
  return check;
}

namespace {

TrainingProgress progressOf(const Memory& m, std::size_t batch, const std::vector<TrainingBatch>& batches) {
  // `batch` counts from 1, so batch 1 reads batches[0].end.
  return {.batch = batch,
          .batchCount = batches.size(),
          .tokensTrained = static_cast<std::size_t>(batches[batch - 1].end),
          .corpusTokens = m.corpus().size(),
          .neurons = m.countedNeurons(),
          .totals = m.totals()};
}

}  // namespace

TrainingOutcome runTraining(Memory& m, const TrainingOptions& options, std::stop_token stop,
                            const TrainingObserver& afterBatch) {
  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(m.corpus().size()));
  // Outside the loop, so that deferred raises are settled once, also after a stop or an exception.
  TrainingSession session(m, options, m.corpus().size());
  for (std::size_t k = 0; k < batches.size(); ++k) {
    if (stop.stop_requested()) return TrainingOutcome::Stopped;
    session.trainBatch(batches[k].begin, batches[k].end);
    if (afterBatch) afterBatch(progressOf(m, k + 1, batches));
  }
  // A stop asked for during the last batch still counts: the user saw the
  // run stopped.
  return stop.stop_requested() ? TrainingOutcome::Stopped : TrainingOutcome::Completed;
}

}  // namespace corvane
