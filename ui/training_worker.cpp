#include "ui/training_worker.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include <wx/event.h>
#include <wx/log.h>

#include "engine/memory.h"
#include "ui/wx_text.h"

namespace corvane::ui {

TrainingWorker::~TrainingWorker() {
  // The worker uses the window until it ends; it is joined, never killed.
  join();
}

bool TrainingWorker::start(std::int64_t tokensBefore) {
  // The previous run's thread has left its loop by now; join it so that its
  // object is released without being killed.
  join();
  tokensBefore_ = tokensBefore;
  if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) {
    wxLogError("Could not create the worker thread!");
    return false;
  }
  if (GetThread()->Run() != wxTHREAD_NO_ERROR) {
    wxLogError("Could not run the worker thread!");
    return false;
  }
  joined_ = false;
  return true;
}

void TrainingWorker::stop() {
  trainingActive = false;
  taskRunning = false;
}

void TrainingWorker::join() {
  wxThread* thread = GetThread();
  if (thread == nullptr || joined_) return;
  if (thread->IsRunning()) trainingActive = false;
  thread->Wait();
  joined_ = true;
}

wxThread::ExitCode TrainingWorker::Entry() {
  std::string failure;
  std::vector<GrowthPoint> unreported;
  try {
    setStatusText("training...");
    const bool completed = loop(memory, [&](const TrainingProgress& progress) {
      refreshStatistics();
      progressPercent = progress.percent();
      unreported.push_back(growthPointOf(progress, tokensBefore_));
      afterBatch(unreported);
    });
    if (!completed) setStatusText("idle");
  } catch (const std::exception& error) {
    // A batch that fails part-way leaves the model as the batches before it
    // (and the part done) made it; the run ends as if stopped.
    trainingActive = false;
    taskRunning = false;
    setStatusText("idle");
    failure = errorReason(error).utf8_string();
  }
  try {
    refreshStatistics();
    report(true, failure, std::move(unreported));
  } catch (const std::exception&) {
    // Without memory for even the report the window cannot be told; it is
    // restored when it closes.
  }
  return static_cast<wxThread::ExitCode>(nullptr);
}

void TrainingWorker::afterBatch(std::vector<GrowthPoint>& unreported) {
  const int draw = std::rand() % 10;
  lastDraw_ = draw;
  if (draw < 3 && trainingActive) report(false, {}, std::exchange(unreported, {}));
}

void TrainingWorker::report(bool finished, const std::string& failure, std::vector<GrowthPoint> growth) {
  auto* event = new wxThreadEvent(wxEVT_THREAD, wxID_ANY);
  event->SetPayload(TrainingReport{.percent = progressPercent,
                                   .status = statusText(),
                                   .info = memoryInfo(),
                                   .finished = finished,
                                   .completed = finished && taskRunning,
                                   .failure = failure,
                                   .growth = std::move(growth)});
  wxQueueEvent(&window_, event);
}

}  // namespace corvane::ui
