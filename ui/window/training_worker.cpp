#include "ui/window/training_worker.h"

#include <exception>
#include <utility>

#include <wx/event.h>
#include <wx/log.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "ui/widgets/wx_text.h"

namespace corvane::ui {

TrainingWorker::~TrainingWorker() {
  // The worker uses the window until it ends; it is joined, never killed.
  join();
}

bool TrainingWorker::start(Memory& memory, const TrainingOptions& options, std::int64_t tokensBefore) {
  // The previous run's thread has left its loop by now; join it so that its
  // object is released without being killed.
  join();
  memory_ = &memory;
  options_ = options;
  tokensBefore_ = tokensBefore;
  stop_ = std::stop_source();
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

void TrainingWorker::stop() { stop_.request_stop(); }

void TrainingWorker::join() {
  wxThread* thread = GetThread();
  if (thread == nullptr || joined_) return;
  stop();
  thread->Wait();
  joined_ = true;
}

wxThread::ExitCode TrainingWorker::Entry() {
  TrainingReport last;
  last.status = "training...";
  last.finished = true;
  std::vector<GrowthPoint> unreported;
  try {
    const TrainingOutcome outcome =
        loop(*memory_, options_, stop_.get_token(), [&](const TrainingProgress& progress) {
          last.percent = progress.percent();
          unreported.push_back(growthPointOf(progress, tokensBefore_));
          afterBatch(progress, unreported);
        });
    last.completed = outcome == TrainingOutcome::Completed;
  } catch (const std::exception& error) {
    // A batch that fails part-way leaves the model as the batches before it
    // (and the part done) made it; the run ends as if stopped.
    last.failure = errorReason(error).utf8_string();
  }
  try {
    if (!last.completed) last.status = "idle";
    last.info = memoryInfo(*memory_);
    last.growth = std::move(unreported);
    report(std::move(last));
  } catch (const std::exception&) {
    // Without memory for even the report the window cannot be told; it is
    // restored when it closes.
  }
  return static_cast<wxThread::ExitCode>(nullptr);
}

void TrainingWorker::afterBatch(const TrainingProgress& progress, std::vector<GrowthPoint>& unreported) {
  const int draw = reportDraws_.next() % 10;
  lastDraw_ = draw;
  if (draw < 3 && !stop_.stop_requested()) {
    TrainingReport progressReport;
    progressReport.percent = progress.percent();
    progressReport.status = "training...";
    progressReport.info = memoryInfo(*memory_);
    progressReport.growth = std::exchange(unreported, {});
    report(std::move(progressReport));
  }
}

void TrainingWorker::report(TrainingReport report) {
  auto* event = new wxThreadEvent(wxEVT_THREAD, wxID_ANY);
  event->SetPayload(std::move(report));
  wxQueueEvent(&window_, event);
}

}  // namespace corvane::ui
