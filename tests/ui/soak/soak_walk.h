// The soak ("monkey") walk: from a seed, step after step, one of the
// window's commands as a user would give it (soak_actions.h), each through
// the window's own event loop, then the checks (soak_checks.h). A failing
// seed and step number reproduce the failure: every choice is drawn from
// one seeded source, the engine's random sources are seeded from it, and a
// training run goes on only by as many batches as the walk lets it between
// two steps (TrainingGate), so that it ends at the same step every time.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/training_run.h"
#include "soak_files.h"
#include "soak_prompts.h"
#include "window_view.h"

class frameMain;

namespace corvane::soak {

struct Action;

struct WalkOptions {
  std::uint64_t seed = 0;
  double seconds = 180;
  // Ends the walk after this step, for replaying a failure.
  std::optional<std::uint64_t> lastStep;
  std::filesystem::path sample;
  // Printed every this many steps.
  std::uint64_t reportEvery = 100;
};

// Holds the window's training worker after each batch until the walk lets
// it train more. The batch loop runs on the worker's thread; the walk
// grants batches on the window's.
class TrainingGate {
 public:
  static TrainingGate& instance();
  // The batch loop the window's worker runs while the walk goes on.
  static TrainingOutcome gatedTraining(Memory& m, const TrainingOptions& options, std::stop_token stop,
                                       const TrainingObserver& afterBatch);

  void grant(int batches);
  // The worker has trained every batch granted and waits for more.
  bool holding() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  int allowed_ = 1;  // batches the run may train; the first needs no grant
  int trained_ = 0;
  bool waiting_ = false;
};

// How long the window took to answer in a step.
struct StepTimes {
  double action = 0;  // the command's own handling, modal dialogs included
  double answer = 0;  // the longest wait for an event posted to the loop
  double settle = 0;  // from the moment nothing else was due until the loop was idle
};

// The open modal dialog of type Dialog, or nullptr.
template <typename Dialog>
Dialog* openModal() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<Dialog*>(window); dialog != nullptr && dialog->IsModal()) return dialog;
  return nullptr;
}

class Walk : public wxEvtHandler {
 public:
  Walk(const WalkOptions& options, Fixtures& files);
  ~Walk() override;

  // Runs the walk in its own event loop; returns the process's exit code.
  int run();

  // ---- For the actions ----
  std::size_t below(std::size_t count) { return static_cast<std::size_t>(random_() % count); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  frameMain& window() { return *window_; }
  testing::WindowView view() { return testing::WindowView(*window_); }
  // The memory of the window's session; the window must be open.
  Memory& memory() { return view().session().memory(); }
  SoakPrompts& prompts() { return prompts_; }
  const Fixtures& files() const { return files_; }
  const std::vector<FileChoice>& savedMemories() const { return savedMemories_; }
  // A word the memory knew when the walk last looked (at the end of a step
  // without a training run), or "" when it knew none.
  std::u16string knownWord();
  bool trainingRuns();
  // How the walk expects the window to take `path` given by a route other
  // than a chooser.
  FileChoice choiceFor(const std::filesystem::path& path) const;

  // Whether a menu item can be clicked: its menu and the item are on.
  bool menuItemEnabled(const wxString& menu, const wxString& item);
  // Sends the item's command as a click on it does.
  void clickMenuItem(const wxString& menu, const wxString& item);
  // Closing the window as Ctrl+Q does; once it is gone, the walk opens it
  // again as a new start of the program would.
  void closeWindow();

  // Runs `answer` on the modal dialog of type Dialog once `open` has shown
  // it; a dialog `answer` leaves open is a failure.
  template <typename Dialog>
  void answerModal(const std::function<void()>& open, const std::function<void(Dialog&)>& answer) {
    answerModalDialog(open, [answer](wxDialog& dialog) -> bool {
      auto* shown = dynamic_cast<Dialog*>(&dialog);
      if (shown != nullptr) answer(*shown);
      return shown != nullptr;
    });
  }

  // Records a failure of the current step; the walk ends after it.
  void fail(const std::string& what);
  bool failed() const { return !failure_.empty(); }

  // The step going on and its action, for a crash handler: readable from
  // any thread.
  std::uint64_t stepNow() const { return watchedStep_; }
  const char* actionNow() const { return watchedAction_; }

  // ---- For the checks ----
  std::uint64_t step() const { return step_; }
  std::string actionName() const;
  std::uint64_t seed() const { return options_.seed; }
  const StepTimes& times() const { return times_; }
  const std::map<std::filesystem::path, FileSignature>& filesBefore() const { return filesBefore_; }
  void rememberSaved(const std::filesystem::path& path, const ModelFigures& figures);
  const std::map<std::filesystem::path, ModelFigures>& savedFigures() const { return savedFigures_; }
  // Resident size right after everything was cleared, at the first such
  // moment after step 100 and after step 1000.
  std::optional<std::size_t> residentAt100, residentAt1000;
  // This step cleared everything for the resident-size measure.
  bool clearedForMeasure() const { return clearedForMeasure_; }
  // The model's shape when derivedStateMismatch() last ran, to run it again
  // only when the model changed.
  std::string checkedModel;

 private:
  enum class Phase { Idle, Acting, Settling, Done };

  void answerModalDialog(const std::function<void()>& open, const std::function<bool(wxDialog&)>& answer);
  void openWindow();
  void reopenWindow();
  void startStep();
  void takeStep();
  void onSettleTimer(wxTimerEvent& event);
  void onIdle(wxIdleEvent& event);
  bool quiet();
  void finishStep();
  void finish();
  const Action& chooseAction();
  void clearEverythingForMeasure();
  void postPing();
  void runWatchdog();
  void printSummary();

  WalkOptions options_;
  Fixtures& files_;
  std::mt19937_64 random_;
  std::vector<FileChoice> savedMemories_;
  std::map<std::filesystem::path, ModelFigures> savedFigures_;
  SoakPrompts prompts_;
  frameMain* window_ = nullptr;
  bool windowClosing_ = false;
  std::vector<std::u16string> knownWords_;

  std::uint64_t step_ = 0;
  const Action* action_ = nullptr;
  Phase phase_ = Phase::Idle;
  std::string failure_;
  bool clearedForMeasure_ = false;
  std::map<std::string, std::uint64_t> counts_;
  std::map<std::string, double> slowest_;
  std::map<std::string, std::string> slowestAt_;
  std::map<std::string, std::uint64_t> told_;
  std::size_t peakResident_ = 0;

  using Clock = std::chrono::steady_clock;
  Clock::time_point started_, quietSince_;
  int pingsOut_ = 0;
  bool quietSeen_ = false;
  StepTimes times_;
  wxTimer settleTimer_;
  std::map<std::filesystem::path, FileSignature> filesBefore_;

  // The watchdog: a step that takes far too long ends the run with its
  // seed and step, in place of a hang until the test's timeout.
  std::thread watchdog_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool watchEnds_ = false;
  std::atomic<std::int64_t> stepStartedNs_{0};
  std::atomic<std::uint64_t> watchedStep_{0};
  std::atomic<const char*> watchedAction_{""};
};

}  // namespace corvane::soak
