// Train Model, the training worker's reports and the Stop button's stop:
// the window's side of a training run. The worker itself is
// training_worker.h.
//
// Contract
// - Built, used and destroyed on the user-interface thread only. The
//   window hands it the worker's thread events (report()).
// - From train() until the run's finish report the memory is the worker's:
//   the window shows only the figures the reports carry.
// - Only the report posted after the batch loop runs the finish steps, so
//   a progress report still queued when the run ends cannot finish it twice.
#pragma once

#include <functional>

#include <wx/event.h>

#include "ui/window/training_worker.h"

class GrowthChart;

namespace corvane {
class ModelSession;
}

namespace corvane::ui {

class InfoPanel;
class RobotAnimation;
class WindowShell;

class TrainingController {
 public:
  // The worker's reports go to `reports`, which hands them to report().
  // `showRunning` puts the window into training mode and back.
  TrainingController(WindowShell& shell, ModelSession& session, wxEvtHandler& reports, InfoPanel& info,
                     GrowthChart& chart, RobotAnimation& robot, std::function<void(bool running)> showRunning);
  ~TrainingController();

  // Train Model: starts a run on the session's memory, or tells why not.
  void train();
  // The Stop button: the run ends after the batch it trains.
  void stop();
  // One of the worker's thread events.
  void report(wxThreadEvent& event);
  // From Train Model until the run's end has been handled.
  bool running() const { return worker_.busy(); }

  // The window is about to close, or asks whether it may: a run that ends
  // meanwhile ends without its closing message, which would outlive the
  // window.
  void setClosing(bool closing) { closing_ = closing; }
  // Stops a run quietly and waits for its thread: the window goes.
  void stopForClose();

  TrainingWorker& worker() { return worker_; }

 private:
  void finishRun(const TrainingReport& report);
  // The window as it is between runs: gauge hidden, robot at rest, menus
  // and buttons back, status "idle".
  void leaveTrainingMode();

  WindowShell& shell_;
  ModelSession& session_;
  InfoPanel& info_;
  GrowthChart& chart_;
  RobotAnimation& robot_;
  std::function<void(bool)> showRunning_;
  bool endsQuietly_ = false;
  bool closing_ = false;
  // Last: it trains the session's memory until it is joined.
  TrainingWorker worker_;
};

}  // namespace corvane::ui
