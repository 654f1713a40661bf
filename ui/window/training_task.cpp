// Training from the window: "Train Model", the worker's reports and the
// Stop button. The worker itself is ui/training_worker.h.
//
// Only the report posted after the batch loop runs the finish steps, so a
// progress report still queued when the run ends cannot finish it twice.
#include <utility>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/richtext/richtextctrl.h>

#include "engine/memory.h"
#include "engine/training_run.h"
#include "ui/widgets/growth_chart.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/robot_animation.h"

namespace {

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
  if (const TrainingCheck check = checkTrainingAllowed(memory()); !check.allowed()) {
    const RefusalMessage message = refusalMessage(check.refusal);
    ui::prompts().tell(message.text, message.caption);
    return;
  }
  // The worker starts first and trains while the window is drawn busy: no
  // command and no report of the worker is handled before this returns.
  if (!worker_.start(memory(), trainingOptionsOf(settings()), chartGrowth->series().tokensTrained())) {
    leaveTrainingMode();  // the log says why
    return;
  }
  session_.modelEdited();
  robot_->startTraining();
  setGaugeHeight(10);
  gaugeProgress->SetValue(0);
  setBusy(true);
  repaintNow();
}

void frameMain::OnThreadUpdate(wxThreadEvent& event) {
  const auto report = event.GetPayload<corvane::ui::TrainingReport>();
  gaugeProgress->SetValue(report.percent);
  setGaugeHeight(gaugeHeight);
  statusText_ = report.status;
  setStatusLabel(wxString::FromUTF8(report.status));
  showInfo(report.info);
  chartGrowth->append(report.growth);
  robot_->showDraw(worker_.lastDraw());
  repaintNow();
  if (report.finished) {
    chartGrowth->showAll();
    finishRun(report);
  }
}

void frameMain::leaveTrainingMode() {
  showStatus("idle");
  setGaugeHeight(0);
  robot_->rest();
  setBusy(false);
  repaintNow();
}

void frameMain::finishRun(const corvane::ui::TrainingReport& report) {
  // The finish event is the worker's last act: joining it now takes no time
  // and marks the run as over for everything that asks (dropped files).
  worker_.join();
  leaveTrainingMode();
  if (std::exchange(runEndsQuietly_, false) || askingToClose_) return;
  wxString message = report.completed ? "Training Complete!" : "Training Stopped!";
  if (!report.failure.empty())
    message += "\n\n Training failed: " + wxString::FromUTF8(report.failure) +
               ".\n The memory keeps what the batches before the failure added.";
  corvane::ui::prompts().tell(message, "Message");
}

void frameMain::OnClearText(wxCommandEvent&) {
  if (!worker_.busy()) {
    richOutput->Clear();
    return;
  }
  worker_.stop();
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
  if (worker_.busy()) {
    worker_.stop();
    runEndsQuietly_ = true;
  }
  worker_.join();
  if (choice == UnsavedChoice::Save && !saveModel()) {
    event.Veto();
    return;
  }
  saveRememberedState();
  Destroy();
}
