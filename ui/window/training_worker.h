// The window's training worker: one thread per run that trains a memory and
// tells the window how the run goes.
//
// Contract
// - start(), stop(), join() and the destructor are called on the
//   user-interface thread only; the thread itself only calls the engine and
//   queues events.
// - Reports reach the window as wxEVT_THREAD events whose payload is a
//   TrainingReport: after some batches (three draws in ten) and exactly once
//   after the run, with `finished` set. Events are handled in the order
//   posted, so the finish event is the last one of a run.
// - During a run the worker is the only user of the memory it trains; the
//   window learns its figures only from the texts a report carries.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include <wx/thread.h>

#include "engine/random.h"
#include "engine/statistics.h"
#include "engine/training_run.h"
#include "ui/widgets/growth_series.h"

class wxEvtHandler;

namespace corvane::ui {

// What the worker hands to the window with each thread event. The texts are
// made on the worker after a batch, so the window never reads the memory
// while the worker trains it.
struct TrainingReport {
  int percent = 0;
  std::string status;
  MemoryInfoMap info;
  bool finished = false;   // the run's one finish event
  bool completed = false;  // every batch trained, no stop asked for
  std::string failure;     // why the run ended early, when it failed
  // The figures of every batch trained since the previous report: reports
  // are posted for some batches only, and the chart needs them all.
  std::vector<GrowthPoint> growth;
};

class TrainingWorker : private wxThreadHelper {
 public:
  // The batch loop a run calls; tests put a failing or pausing one in its place.
  using TrainingLoop = TrainingOutcome (*)(Memory&, const TrainingOptions&, std::stop_token, const TrainingObserver&);

  // Reports go to `window`, which outlives the worker.
  explicit TrainingWorker(wxEvtHandler& window) : window_(window) {}
  ~TrainingWorker() override;
  TrainingWorker(const TrainingWorker&) = delete;
  TrainingWorker& operator=(const TrainingWorker&) = delete;

  // Starts a run that trains `memory` (which nothing else may use until
  // the run's finish report) and whose growth points continue from
  // `tokensBefore` tokens, after joining the previous run's thread. False
  // when no thread could be created or run; the reason is logged, and no
  // report will come.
  bool start(Memory& memory, const TrainingOptions& options, std::int64_t tokensBefore);
  // The user's Stop: the run ends after the batch it is training, as
  // stopped rather than completed.
  void stop();
  // Waits for the thread, if any; a run still going stops after its batch,
  // as a stopped one.
  void join();
  // From a successful start until the thread has been joined.
  bool busy() const { return !joined_; }
  // Whether a thread was ever made, for tests of refused runs.
  bool everStarted() const { return GetThread() != nullptr; }
  // The last batch's random draw (0..9), which rations the reports and
  // picks the robot's picture.
  int lastDraw() const { return lastDraw_; }

  TrainingLoop loop = &runTraining;

 private:
  wxThread::ExitCode Entry() override;
  // Draws for the batch and posts a report on three draws in ten, with the
  // batches' figures gathered in `unreported` since the last one.
  void afterBatch(const TrainingProgress& progress, std::vector<GrowthPoint>& unreported);
  void report(TrainingReport report);

  wxEvtHandler& window_;
  // Set before the thread starts.
  Memory* memory_ = nullptr;
  TrainingOptions options_;
  std::int64_t tokensBefore_ = 0;
  std::stop_source stop_;
  // Only the worker thread draws: it rations the reports, and only the
  // draw is shared (lastDraw_).
  ClassicRand reportDraws_;
  std::atomic<int> lastDraw_{5};
  bool joined_ = true;
};

}  // namespace corvane::ui
