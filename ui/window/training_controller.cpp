#include "ui/window/training_controller.h"

#include <utility>

#include "engine/memory.h"
#include "engine/model_session.h"
#include "engine/training_run.h"
#include "ui/dialogs/prompts.h"
#include "ui/widgets/growth_chart.h"
#include "ui/widgets/robot_animation.h"
#include "ui/window/info_panel.h"
#include "ui/window/window_shell.h"

namespace corvane::ui {

namespace {

struct RefusalMessage {
  const char* caption;
  const char* text;
};

RefusalMessage refusalMessage(TrainingCheck::Refusal refusal) {
  using Refusal = TrainingCheck::Refusal;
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

TrainingController::TrainingController(WindowShell& shell, ModelSession& session, wxEvtHandler& reports,
                                       InfoPanel& info, GrowthChart& chart, RobotAnimation& robot,
                                       std::function<void(bool running)> showRunning)
    : shell_(shell),
      session_(session),
      info_(info),
      chart_(chart),
      robot_(robot),
      showRunning_(std::move(showRunning)),
      worker_(reports) {}

TrainingController::~TrainingController() { worker_.join(); }

void TrainingController::train() {
  if (const TrainingCheck check = checkTrainingAllowed(session_.memory()); !check.allowed()) {
    const RefusalMessage message = refusalMessage(check.refusal);
    shell_.prompts().tell(message.text, message.caption);
    return;
  }
  // The worker starts first and trains while the window is drawn busy: no
  // command and no report of the worker is handled before this returns.
  if (!worker_.start(session_.memory(), trainingOptionsOf(session_.settings()), chart_.series().tokensTrained())) {
    leaveTrainingMode();  // the log says why
    return;
  }
  session_.modelEdited();
  robot_.startTraining();
  shell_.showProgress(0);
  showRunning_(true);
  shell_.repaintNow();
}

void TrainingController::stop() { worker_.stop(); }

void TrainingController::report(wxThreadEvent& event) {
  const auto report = event.GetPayload<TrainingReport>();
  shell_.showRunProgress(report.percent, report.status);
  info_.show(report.info);
  chart_.append(report.growth);
  robot_.showDraw(worker_.lastDraw());
  shell_.repaintNow();
  if (report.finished) {
    chart_.showAll();
    finishRun(report);
  }
}

void TrainingController::leaveTrainingMode() {
  shell_.showIdle();
  robot_.rest();
  showRunning_(false);
  shell_.repaintNow();
}

void TrainingController::finishRun(const TrainingReport& report) {
  // The finish event is the worker's last act: joining it now takes no time
  // and marks the run as over for everything that asks (dropped files).
  worker_.join();
  leaveTrainingMode();
  if (std::exchange(endsQuietly_, false) || closing_) return;
  wxString message = report.completed ? "Training Complete!" : "Training Stopped!";
  if (!report.failure.empty())
    message += "\n\n Training failed: " + wxString::FromUTF8(report.failure) +
               ".\n The memory keeps what the batches before the failure added.";
  shell_.prompts().tell(message, "Message");
}

void TrainingController::stopForClose() {
  // A run stops after its current batch: the memory keeps every batch
  // trained so far and the window does not sit through the rest.
  if (worker_.busy()) {
    worker_.stop();
    endsQuietly_ = true;
  }
  worker_.join();
}

}  // namespace corvane::ui
