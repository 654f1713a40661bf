// Training on the worker thread: "Train Model", the worker's Entry, the
// progress events and the Stop button.
//
// The worker only calls the engine and posts thread events; each event
// carries a TrainingReport with copies of the status and statistics texts.
// Only the one event posted after the batch loop runs the finish steps, so a
// progress event still queued when the run ends cannot finish it twice.
#include <atomic>
#include <cstdlib>
#include <exception>
#include <utility>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "ui/growth_chart.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace {

// The last draw of the worker's random rationing of window updates (0..9);
// it also picks the robot picture.
std::atomic<int> animationDraw{5};

// The robot picture a draw shows during training; -1 leaves them as they are.
int robotForDraw(int draw) {
  switch (draw) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
  }
}

struct RefusalMessage {
  const char* caption;
  const char* text;
};

RefusalMessage refusalMessage(corvane::TrainingCheck::Refusal refusal) {
  using Refusal = corvane::TrainingCheck::Refusal;
  switch (refusal) {
    case Refusal::CorpusTooSmall:
      return {"Small Data Size", " Cannot train on small text! \n\n Your should load at least 10000 words"};
    case Refusal::TooManyNeurons:
      return {"Maximum Limit Reached", "Model reached the Maximum Limit!\n It has > 20 Million Neurons!"};
    case Refusal::None:
      break;
  }
  return {"", ""};
}

}  // namespace

void frameMain::OnTrainModel(wxCommandEvent&) {
  using namespace corvane;
  if (const TrainingCheck check = checkTrainingAllowed(memory); !check.allowed()) {
    const RefusalMessage message = refusalMessage(check.refusal);
    ui::prompts().tell(message.text, message.caption);
    return;
  }
  tokensBeforeRun_ = chartGrowth->series().tokensTrained();
  // The worker starts first and trains while the window is drawn busy: no
  // command and no report of the worker is handled before this returns.
  DoStartALongTask();
  if (workerJoined_) return;  // it could not start, and the window says so
  memoryChanged_ = true;
  stackRobotFrames();
  setGaugeHeight(10);
  gaugeProgress->SetValue(0);
  setBusy(true);
  repaintNow();
}

void frameMain::DoStartALongTask() {
  // The previous run's thread has left its loop by now; join it so that its
  // object is released without being killed.
  stopAndJoinWorker();
  if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR) {
    wxLogError("Could not create the worker thread!");
    leaveTrainingMode();
    return;
  }
  if (GetThread()->Run() != wxTHREAD_NO_ERROR) {
    wxLogError("Could not run the worker thread!");
    leaveTrainingMode();
    return;
  }
  workerJoined_ = false;
}

wxThread::ExitCode frameMain::Entry() {
  using namespace corvane;
  std::string failure;
  std::vector<ui::GrowthPoint> unreported;
  try {
    setStatusText("training...");
    const bool completed = trainingLoop(memory, [&](const TrainingProgress& progress) {
      refreshStatistics();
      progressPercent = progress.percent();
      unreported.push_back(ui::growthPointOf(progress, tokensBeforeRun_));
      reportBatch(unreported);
    });
    if (!completed) setStatusText("idle");
  } catch (const std::exception& error) {
    // A batch that fails part-way leaves the model as the batches before it
    // (and the part done) made it; the run ends as if stopped.
    trainingActive = false;
    taskRunning = false;
    setStatusText("idle");
    failure = corvane::ui::errorReason(error).utf8_string();
  }
  try {
    refreshStatistics();
    postReport(true, failure, std::move(unreported));
  } catch (const std::exception&) {
    // Without memory for even the report the window cannot be told; it is
    // restored when it closes.
  }
  return static_cast<wxThread::ExitCode>(nullptr);
}

void frameMain::reportBatch(std::vector<corvane::ui::GrowthPoint>& unreported) {
  const int draw = std::rand() % 10;
  animationDraw = draw;
  if (draw < 3 && corvane::trainingActive) postReport(false, {}, std::exchange(unreported, {}));
}

void frameMain::postReport(bool finished, const std::string& failure, std::vector<corvane::ui::GrowthPoint> growth) {
  using namespace corvane;
  auto* event = new wxThreadEvent(wxEVT_THREAD, wxID_ANY);
  event->SetPayload(TrainingReport{.percent = progressPercent,
                                   .status = statusText(),
                                   .info = memoryInfo(),
                                   .finished = finished,
                                   .completed = finished && taskRunning,
                                   .failure = failure,
                                   .growth = std::move(growth)});
  wxQueueEvent(this, event);
}

void frameMain::OnThreadUpdate(wxThreadEvent& event) {
  const auto report = event.GetPayload<TrainingReport>();
  gaugeProgress->SetValue(report.percent);
  setGaugeHeight(gaugeHeight);
  lblStatus->SetLabel(wxString::FromUTF8(report.status));
  showInfo(report.info);
  chartGrowth->append(report.growth);
  if (const int robot = robotForDraw(animationDraw); robot >= 0) showRobot(robot);
  repaintNow();
  if (report.finished) {
    chartGrowth->showAll();
    finishRun(report);
  }
}

void frameMain::leaveTrainingMode() {
  showStatus("idle");
  setGaugeHeight(0);
  showRobot(0);
  setBusy(false);
  repaintNow();
}

void frameMain::finishRun(const TrainingReport& report) {
  // The finish event is the worker's last act: joining it now takes no time
  // and marks the run as over for everything that asks (dropped files).
  stopAndJoinWorker();
  leaveTrainingMode();
  if (std::exchange(runEndsQuietly_, false) || askingToClose_) return;
  wxString message = report.completed ? "Training Complete!" : "Training Stopped!";
  if (!report.failure.empty())
    message += "\n\n Training failed: " + wxString::FromUTF8(report.failure) +
               ".\n The memory keeps what the batches before the failure added.";
  corvane::ui::prompts().tell(message, "Message");
}

void frameMain::OnClearText(wxCommandEvent&) {
  using namespace corvane;
  if (!trainingActive) {
    richOutput->Clear();
    return;
  }
  trainingActive = false;
  taskRunning = false;
}

void frameMain::stopAndJoinWorker() {
  wxThread* worker = GetThread();
  if (worker == nullptr || workerJoined_) return;
  if (worker->IsRunning()) corvane::trainingActive = false;
  worker->Wait();
  workerJoined_ = true;
}

void frameMain::OnClose(wxCloseEvent& event) {
  // A run goes on while the user is asked, so that Cancel changes nothing.
  askingToClose_ = true;
  const UnsavedChoice choice = event.CanVeto() ? askAboutChanges("closing") : UnsavedChoice::Discard;
  askingToClose_ = false;
  if (choice == UnsavedChoice::Cancel) {
    event.Veto();
    return;
  }
  // A run stops after its current batch: the memory keeps every batch
  // trained so far and the window does not sit through the rest.
  if (!workerJoined_) {
    corvane::taskRunning = false;
    runEndsQuietly_ = true;
  }
  stopAndJoinWorker();
  if (choice == UnsavedChoice::Save && !saveModel()) {
    event.Veto();
    return;
  }
  saveRememberedState();
  Destroy();
}
