// Training from the window against training in the engine alone: the same
// corpus is trained by runTraining() directly and by "Train Model" in the
// real window (worker thread, progress events, robot, statistics), in
// turns, and the median times are compared. Run under a display
// (xvfb-run). Usage: window_train_bench CORPUS [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "ui/app.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "bench/window_bench.h"

using namespace corvane;

namespace {

using namespace corvane::bench;

// Answers the closing message of a run by leaving the event loop that
// waits for it.
// Clearing the trained model discards it unsaved.
class NotingPrompts : public QuietPrompts {
 public:
  wxGUIEventLoop* waiting = nullptr;
  void tell(const wxString& text, const wxString&) override {
    if (text.StartsWith("Training") && waiting != nullptr) waiting->Exit();
  }
  std::size_t ask(wxWindow*, const wxString&, const wxString&, const std::vector<wxString>& answers) override {
    const auto discard = std::find(answers.begin(), answers.end(), "Discard");
    if (discard == answers.end()) return QuietPrompts::ask(nullptr, {}, {}, answers);
    return static_cast<std::size_t>(discard - answers.begin());
  }
};

// On a thread of its own, as the window's worker trains: a new thread gets
// memory from its own allocator arena, which costs the same in both. The
// model is freed after the clock stops.
double trainInEngine(const Corpus& corpus) {
  Memory memory;
  memory.replaceCorpus(corpus);
  const Settings settings;
  const auto start = Clock::now();
  std::thread worker([&] { runTraining(memory, trainingOptionsOf(settings)); });
  worker.join();
  return seconds(start);
}

// Trains the corpus the window holds on an empty model.
double trainInWindow(frameMain& frame, NotingPrompts& prompts) {
  runMenuCommand(frame, "Memory", "Clear Model");
  // The window's own event loop, blocking between events as the program's
  // main loop does.
  wxGUIEventLoop loop;
  prompts.waiting = &loop;
  const auto start = Clock::now();
  runMenuCommand(frame, "Memory", "Train Model");
  loop.Run();
  return seconds(start);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "window_train_bench", "CORPUS", 5);

  const Corpus corpus = readCorpusFile(bench.path, false).corpus;
  NotingPrompts prompts;
  frameMain* frame = createMainWindow(prompts);
  frame->Show();
  frame->memoryCommands().loadDataFrom(wxString::FromUTF8(bench.path));

  std::vector<double> engine, window;
  for (int round = 0; round < bench.rounds; ++round) {
    engine.push_back(trainInEngine(corpus));
    window.push_back(trainInWindow(*frame, prompts));
  }
  const double fastestEngine = *std::min_element(engine.begin(), engine.end());
  const double fastestWindow = *std::min_element(window.begin(), window.end());
  std::printf("%zu tokens, %d rounds: engine %.3f s, window %.3f s (fastest); %.3f s, %.3f s (medians)\n", corpus.size(),
              bench.rounds, fastestEngine, fastestWindow, median(engine), median(window));
  std::printf("window / engine: %.3f fastest, %.3f median (goal: at most 1.10)\n", fastestWindow / fastestEngine,
              median(window) / median(engine));
  frame->Destroy();
  return 0;
}
