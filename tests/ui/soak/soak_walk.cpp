/*
 * Drives the window through randomly drawn commands, one step at a time, from within the event
 * loop, until time, step limit or first failure. startStep() leads to takeStep(), which acts and
 * starts the settle timer; once the timer has found the window quiet, an idle event leads to
 * finishStep(), which checks the step and queues the next. phase_ decides which of these handlers
 * may act. Training passes through a gate that holds it between batches, so one training run can
 * span many steps. A thread of its own watches for a step that never ends.
 */
#include "soak_walk.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/random.h"
#include "engine/statistics.h"
#include "soak_actions.h"
#include "soak_checks.h"
#include "soak_diagnostics.h"
#include "ui/app.h"
#include "ui/window/main_window.h"
#include "ui/widgets/wx_text.h"

namespace corvane::soak {

namespace {

// A step that has not ended after this long has hung.
constexpr std::chrono::seconds kHangLimit{120};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain number, so the watchdog can compare it with the start of the step; 0 is kept to mean
// that no step is being timed.
std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ---- TrainingGate ----

TrainingGate& TrainingGate::instance() {
  // One gate serves the whole process, so it can follow one training run at a time.
  static TrainingGate gate;
  return gate;
}

TrainingOutcome TrainingGate::gatedTraining(Memory& m, const TrainingOptions& options, std::stop_token stop,
                                            const TrainingObserver& afterBatch) {
  TrainingGate& gate = instance();
  // Has to come before the run: counts left by an earlier one would let batches through or hold
  // them wrongly.
  gate.reset();
  return runTraining(m, options, stop, [&](const TrainingProgress& progress) {
    // The observer runs before the lock is taken, so however long it needs, it does not block
    // grant() or holding().
    afterBatch(progress);
    std::unique_lock lock(gate.mutex_);
    gate.trained_ = static_cast<int>(progress.batch);
    gate.waiting_ = true;
    // A stop request does not wake the gate: look again now and then.
    while (gate.allowed_ <= gate.trained_ && !stop.stop_requested()) {
      // The lock is given up during the sleep, or grant() could never get in. With allowed_ at 1,
      // batch number 1 waits here; a grant of 2 raises it to 3, so batch 2 passes and batch 3
      // waits.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    gate.waiting_ = false;
  });
}

// Grants add up, and 0 leaves the gate as it was. One given before a run starts is lost in
// reset().
void TrainingGate::grant(int batches) {
  std::lock_guard lock(mutex_);
  allowed_ += batches;
}

// Both tests are needed: after a grant waiting_ stays true until the training thread wakes, and
// the comparison keeps that moment from passing for a halt.
bool TrainingGate::holding() const {
  std::lock_guard lock(mutex_);
  return waiting_ && allowed_ <= trained_;
}

void TrainingGate::reset() {
  std::lock_guard lock(mutex_);
  // The first batch is free, so a new run gets going without a grant.
  allowed_ = 1;
  trained_ = 0;
  waiting_ = false;
}

// ---- Walk ----

Walk::Walk(const WalkOptions& options, Fixtures& files)
    : options_(options), files_(files), random_(options.seed), prompts_(random_, files, savedMemories_) {
  settleTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &Walk::onSettleTimer, this, settleTimer_.GetId());
}

Walk::~Walk() {
  {
    // The lock is released again before the join, because the watchdog needs it to return from its
    // wait.
    std::lock_guard lock(watchMutex_);
    watchEnds_ = true;
  }
  watchWake_.notify_all();
  // A walk that was never run has no thread, and joining that would throw.
  if (watchdog_.joinable()) watchdog_.join();
}

int Walk::run() {
  started_ = Clock::now();
  // The walk closes the window and opens it again; the application must not end in between.
  wxTheApp->SetExitOnFrameDelete(false);
  openWindow();
  wxTheApp->Bind(wxEVT_IDLE, &Walk::onIdle, this);
  watchdog_ = std::thread([this] { runWatchdog(); });
  // Queued rather than called, so that the first step runs inside the loop started below.
  CallAfter(&Walk::startStep);
  wxGUIEventLoop loop;
  loop.Run();
  wxTheApp->Unbind(wxEVT_IDLE, &Walk::onIdle, this);

  // The window goes first: closing it ends a training run, and then the
  // memory is free for the last checks.
  if (!windowClosing_) window_->Destroy();
  // Destroy() only schedules a top-level window; idle processing is what deletes it.
  wxTheApp->ProcessIdle();
  // The last checks may fail as well, so the summary and the exit status come after them.
  if (!failed()) checkAtEnd(*this);
  printSummary();
  return failed() ? 1 : 0;
}

void Walk::openWindow() {
  window_ = createMainWindow(prompts_);
  window_->rememberIn(wxString::FromUTF8(files_.statePath().string()));
  // Set before any command can start a training run, so no run escapes the gate.
  view().useTrainingLoop(&TrainingGate::gatedTraining);
  // Needed at every opening: prompts_ would otherwise keep pointing at the memory of the window
  // that went.
  prompts_.follow(memory());
  // The window's generation follows the walk's seed.
  view().random().seed(static_cast<std::uint32_t>(random_()));
  window_->Show();
  windowClosing_ = false;
}

void Walk::reopenWindow() {
  openWindow();
}

void Walk::closeWindow() {
  window_->Close();
  // Close() destroys the window unless the user kept it; it goes at the
  // next idle time.
  windowClosing_ = wxTheApp->IsScheduledForDestruction(window_);
}

// Drawn from a copy that finishStep() makes while no training runs, so the vocabulary is not read
// during training. Empty before the first copy or for an empty vocabulary.
std::u16string Walk::knownWord() {
  if (knownWords_.empty()) return {};
  return knownWords_[below(knownWords_.size())];
}

// The first test keeps a window that is about to be deleted from being asked.
bool Walk::trainingRuns() { return !windowClosing_ && view().trainingRuns(); }

// Unlike Fixtures::expectationOf(), this knows the memories saved so far and ignores the save and
// export targets: a target nobody has saved to yet comes back as an unknown file to be refused.
FileChoice Walk::choiceFor(const std::filesystem::path& path) const {
  for (const FileChoice& saved : savedMemories_)
    if (saved.path == path) return saved;
  for (const auto* list : {&files_.corpora(), &files_.memories()})
    for (const FileChoice& choice : *list)
      if (choice.path == path) return choice;
  return {"unknown file", path, Expect::Refused};
}

bool Walk::menuItemEnabled(const wxString& menu, const wxString& item) {
  wxMenuBar& bar = view().menuBar();
  const int position = bar.FindMenu(menu);
  const int id = bar.FindMenuItem(menu, item);
  if (position == wxNOT_FOUND || id == wxNOT_FOUND) {
    // An item that is not there fails the run; it is not treated as merely disabled.
    fail("no menu item " + menu.utf8_string() + " > " + item.utf8_string());
    return false;
  }
  return bar.IsEnabledTop(static_cast<size_t>(position)) && bar.FindItem(id)->IsEnabled();
}

// The item must exist, and its enabled state is not looked at. The handler has finished when this
// returns, so the time measured for the action includes it.
void Walk::clickMenuItem(const wxString& menu, const wxString& item) {
  wxMenuBar& bar = view().menuBar();
  const int id = bar.FindMenuItem(menu, item);
  wxMenuItem* entry = bar.FindItem(id);
  // A check item changes its mark before its command is sent.
  if (entry->IsCheckable()) entry->Check(!entry->IsChecked());
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window_);
  if (entry->IsCheckable()) event.SetInt(entry->IsChecked() ? 1 : 0);
  window_->ProcessWindowEvent(event);
}

// open() blocks in the dialog's modal loop, and that loop runs the queued look, which finds the
// dialog and hands it to `answer`. `answer` returns false for a dialog it does not know, and must
// close one it does.
void Walk::answerModalDialog(const std::function<void()>& open, const std::function<bool(wxDialog&)>& answer) {
  // The answer runs from the dialog's own modal loop; until the dialog is
  // up it looks again on the next pass of the loop.
  struct Pending {
    bool opening = true;
    bool answered = false;
  };
  auto pending = std::make_shared<Pending>();
  auto look = std::make_shared<std::function<void()>>();
  *look = [this, pending, answer, weak = std::weak_ptr<std::function<void()>>(look)] {
    // A look still queued after open() has returned gives up here, rather than answer some later
    // dialog.
    if (!pending->opening || pending->answered) return;
    wxDialog* shown = openModal<wxDialog>();
    if (shown == nullptr) {
      // The function holds only a weak pointer to itself, as a strong one would form a cycle and
      // never be freed. The queued call holds a strong one and keeps it alive until it has run.
      if (auto again = weak.lock()) CallAfter([again] { (*again)(); });
      return;
    }
    // Set before the answer runs, since that may open a nested loop in which another look would
    // come by.
    pending->answered = true;
    if (!answer(*shown)) {
      fail(std::string("an unexpected dialog opened: ") + shown->GetTitle().utf8_string());
      shown->EndModal(wxID_CANCEL);
      return;
    }
    if (shown->IsModal()) {
      // Noted as a failure and then closed, because open() would otherwise never return and the
      // failure could not be reported.
      fail(std::string("the dialog \"") + shown->GetTitle().utf8_string() + "\" stayed open after its answer");
      shown->EndModal(wxID_CANCEL);
    }
  };
  CallAfter([look] { (*look)(); });
  open();
  pending->opening = false;
}

void Walk::fail(const std::string& what) {
  // Only the first failure is kept; later ones may just follow from it.
  if (failure_.empty()) failure_ = what;
}

std::string Walk::actionName() const { return action_ != nullptr ? action_->name : "start"; }

void Walk::rememberSaved(const std::filesystem::path& path, const ModelFigures& figures) {
  // A second save to the same path replaces the figures but adds no second entry, so the file does
  // not become likelier to be drawn.
  savedFigures_[path] = figures;
  if (std::none_of(savedMemories_.begin(), savedMemories_.end(),
                   [&](const FileChoice& saved) { return saved.path == path; }))
    savedMemories_.push_back({"memory the walk saved", path, Expect::Works});
}

const Action& Walk::chooseAction() {
  // Everything cleared right after step 100 and after step 1000, where the
  // resident sizes are compared.
  if ((!residentAt100 && step_ > 100) || (residentAt100 && !residentAt1000 && step_ > 1000)) return kClearEverything;
  if (!windowClosing_ && !trainingRuns() && view().output().GetLastPosition() > kLongestOutput) return kClearLongOutput;
  std::vector<const Action*> open;
  int total = 0;
  for (const Action& action : soakActions())
    if (canTake(*this, action)) {
      open.push_back(&action);
      total += action.weight;
    }
  // Each action owns a stretch of the total as long as its weight. With weights 3, 1 and 2, a draw
  // of 4 becomes 1, then 0, and takes the third. At least one action must be open.
  auto draw = static_cast<int>(below(static_cast<std::size_t>(total)));
  for (const Action* action : open) {
    if (draw < action->weight) return *action;
    draw -= action->weight;
  }
  return *open.back();
}

// Measures how long a queued call waits for the event loop; the longest wait in the step is kept.
// While a ping is out, quiet() is false, so the step cannot end before it has come back.
void Walk::postPing() {
  ++pingsOut_;
  const Clock::time_point posted = Clock::now();
  CallAfter([this, posted] {
    times_.answer = std::max(times_.answer, secondsSince(posted));
    --pingsOut_;
  });
}

void Walk::startStep() {
  if (phase_ == Phase::Done) return;
  // Looked at between steps only: a step that has begun is carried through even if the time runs
  // out.
  const bool timeUp = secondsSince(started_) >= options_.seconds;
  if (failed() || timeUp || (options_.lastStep && step_ >= *options_.lastStep)) {
    finish();
    return;
  }
  try {
    takeStep();
  } catch (const std::exception& error) {
    // Caught here so that the exception is reported with its seed and step instead of passing
    // through the event loop.
    fail(std::string("an exception left the step: ") + error.what());
    finish();
  }
}

void Walk::takeStep() {
  ++step_;
  // Taken before the action, so that the checks can tell which files this step made or changed.
  filesBefore_ = snapshotOf(files_.watchedFolders());
  // Allows 0 to 3 more batches; with 0 a halted run stays halted through this step.
  if (trainingRuns()) TrainingGate::instance().grant(static_cast<int>(below(4)));
  action_ = &chooseAction();
  ++counts_[action_->name];
  // Clearing during a training run does not count for the measurement.
  clearedForMeasure_ = action_ == &kClearEverything && !trainingRuns();
  watchedAction_ = action_->name;
  watchedStep_ = step_;
  // Set after the action and step above, because a value other than 0 arms the watchdog, which
  // then reads those two for its message.
  stepStartedNs_ = nowNs();
  times_ = {};
  // A dialog opened by the action runs its own loop, which may deliver idle events; in this phase
  // they cannot end the step.
  phase_ = Phase::Acting;
  postPing();
  const Clock::time_point acting = Clock::now();
  take(*this, *action_);
  times_.action = secondsSince(acting);
  phase_ = Phase::Settling;
  // Queued behind whatever the action itself has queued, so its return shows that those calls have
  // been handled.
  postPing();
  quietSeen_ = false;
  settleTimer_.Start(5);
}

bool Walk::quiet() {
  if (pingsOut_ > 0 || wxTheApp->HasPendingEvents()) return false;
  if (openModal<wxDialog>() != nullptr) return false;
  // A run halted at the gate counts as quiet. Otherwise no step could end before training did, and
  // no command would ever meet a run in progress.
  return !trainingRuns() || TrainingGate::instance().holding();
}

void Walk::onSettleTimer(wxTimerEvent&) {
  if (phase_ != Phase::Settling) return;
  if (windowClosing_) {
    // Deleted at an idle time; then the program starts again.
    if (std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window_) != wxTopLevelWindows.end()) return;
    reopenWindow();
    postPing();
    // Quiet is judged from the next tick on, after the new window has had its first events.
    return;
  }
  if (!quiet()) {
    // Quiet must be unbroken: any activity makes the measurement start afresh.
    quietSeen_ = false;
    return;
  }
  if (!quietSeen_) {
    quietSeen_ = true;
    quietSince_ = Clock::now();
  }
  // A window with nothing to do gets no idle events by itself, and the step ends in one.
  wxWakeUpIdle();
}

void Walk::onIdle(wxIdleEvent& event) {
  // Lets the other idle handlers run as well.
  event.Skip();
  // quiet() is asked again, since something may have started after the timer last looked.
  if (phase_ != Phase::Settling || windowClosing_ || !quietSeen_ || !quiet()) return;
  times_.settle = secondsSince(quietSince_);
  finishStep();
}

void Walk::finishStep() {
  settleTimer_.Stop();
  phase_ = Phase::Idle;
  // Disarms the watchdog; the checks below are not held to its limit.
  stepStartedNs_ = 0;
  const double action = times_.action;
  if (action > slowest_[action_->name]) {
    slowest_[action_->name] = action;
    // What the window held then: the sizes that make a command slow.
    slowestAt_[action_->name] = windowClosing_
                                    ? std::string("closing")
                                    : "step " + std::to_string(step_) + ", output " +
                                          std::to_string(view().output().GetLastPosition()) + " chars, corpus " +
                                          std::to_string(trainingRuns() ? 0 : memory().corpus().size()) + " tokens";
  }
  const std::vector<PromptEvent> events = prompts_.takeEvents();
  for (const PromptEvent& event : events)
    if (event.kind == PromptEvent::Kind::Told) {
      // The first line says what happened; the rest names files and figures.
      wxString said = event.text.BeforeFirst('\n').Strip(wxString::both);
      // 57 characters and the dots make 60, the width of the column in printSummary().
      if (said.length() > 60) said = said.Left(57) + "...";
      ++told_[said.utf8_string()];
    }
  checkStep(*this, events);
  if (!trainingRuns() && !windowClosing_) {
    knownWords_.clear();
    const std::size_t words = memory().vocabulary.size();
    // Spreads 40 picks over the vocabulary: with 4000 words they are 0, 100, 200 and so on to
    // 3900.
    for (std::size_t k = 0; k < 40 && k < words; ++k) knownWords_.push_back(memory().vocabulary[k * words / 40]);
  }
  peakResident_ = std::max(peakResident_, peakResidentBytes());
  if (options_.reportEvery > 0 && step_ % options_.reportEvery == 0)
    std::printf("soak: step %llu after %.0f s, resident %.0f MB\n", static_cast<unsigned long long>(step_),
                secondsSince(started_), static_cast<double>(residentBytes()) / 1e6);
  std::fflush(stdout);
  // Queued, so that the calls do not nest deeper with every step. A failure found by checkStep()
  // is acted on at the start of startStep().
  CallAfter(&Walk::startStep);
}

void Walk::finish() {
  phase_ = Phase::Done;
  settleTimer_.Stop();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->Exit();
}

void Walk::runWatchdog() {
  std::unique_lock lock(watchMutex_);
  while (!watchEnds_) {
    // Wakes once a second, so a hang is reported about a second after the limit at the latest; the
    // destructor cuts the wait short.
    watchWake_.wait_for(lock, std::chrono::seconds(1));
    const std::int64_t started = stepStartedNs_;
    if (started == 0 || nowNs() - started < std::chrono::nanoseconds(kHangLimit).count()) continue;
    char line[512];
    std::snprintf(line, sizeof line,
                  "soak: FAILED at seed %llu step %llu (%s): the window did not come back within %lld s\n",
                  static_cast<unsigned long long>(options_.seed), static_cast<unsigned long long>(watchedStep_.load()),
                  watchedAction_.load(), static_cast<long long>(kHangLimit.count()));
    flushDiagnosticsAndWrite(line);
    // Leaves without running destructors or exit handlers, which could block on the thread that
    // hangs.
    std::_Exit(2);
  }
}

void Walk::printSummary() {
  std::printf("soak: commands taken (steps, slowest handling in s):\n");
  // Looking up a name that was never counted adds a zero, so commands not taken appear in the
  // table too.
  for (const Action& action : soakActions())
    std::printf("  %-34s %6llu  %6.2f  %s\n", action.name, static_cast<unsigned long long>(counts_[action.name]),
                slowest_[action.name], slowestAt_[action.name].c_str());
  for (const Action* forced : {&kClearEverything, &kClearLongOutput})
    std::printf("  %-34s %6llu  %6.2f\n", forced->name, static_cast<unsigned long long>(counts_[forced->name]),
                slowest_[forced->name]);
  std::printf("soak: what the window told (times):\n");
  for (const auto& [said, times] : told_)
    std::printf("  %-60s %6llu\n", said.c_str(), static_cast<unsigned long long>(times));
  std::size_t covered = 0;
  // Only the commands in soakActions() count here; the two forced ones printed above are not
  // looked at.
  for (const Action& action : soakActions()) covered += counts_[action.name] > 0 ? 1 : 0;
  auto megabytes = [](const std::optional<std::size_t>& bytes) {
    // Whole megabytes, rounded down; a run that ended before the measurement shows "not reached".
    return bytes ? std::to_string(*bytes / 1000000) + " MB" : std::string("not reached");
  };
  std::printf(
      "soak: %zu of %zu commands covered; resident after clearing at step 100: %s, at step 1000: %s; "
      "peak %zu MB\n",
      covered, soakActions().size(), megabytes(residentAt100).c_str(), megabytes(residentAt1000).c_str(),
      std::max(peakResident_, peakResidentBytes()) / 1000000);
  if (failed())
    std::printf("soak: FAILED at seed %llu step %llu (%s): %s\n", static_cast<unsigned long long>(options_.seed),
                static_cast<unsigned long long>(step_), actionName().c_str(), failure_.c_str());
  else
    std::printf("soak: passed, seed %llu: %llu steps in %.0f s\n", static_cast<unsigned long long>(options_.seed),
                static_cast<unsigned long long>(step_), secondsSince(started_));
  std::fflush(stdout);
}

}  // namespace corvane::soak
