// Training from the window against training in the engine alone: the same
// corpus is trained by runTraining(memory, trainingOptionsOf(settings)) directly and by "Train Model" in the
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
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "bench/window_bench.h"

using namespace corvane;

namespace {

using namespace corvane::bench;

// Answers the closing message of a run by leaving the event loop that
// waits for it.
class NotingPrompts : public QuietPrompts {
 public:
  wxGUIEventLoop* waiting = nullptr;
  void tell(const wxString& text, const wxString&) override {
    if (text.StartsWith("Training") && waiting != nullptr) waiting->Exit();
  }
};

// On a thread of its own, as the window's worker trains: a new thread gets
// memory from its own allocator arena, which costs the same in both.
double trainInEngine(const Corpus& corpus) {
  clearMemory();
  memory.corpus = corpus;
  const auto start = Clock::now();
  std::thread worker([] { runTraining(memory, trainingOptionsOf(settings)); });
  worker.join();
  return seconds(start);
}

double trainInWindow(frameMain& frame, const Corpus& corpus) {
  clearMemory();
  memory.corpus = corpus;
  NotingPrompts prompts;
  ui::ScopedPrompts scoped(prompts);
  wxCommandEvent train(wxEVT_MENU, frame.GetMenuBar()->FindMenuItem("Memory", "Train Model"));
  // The window's own event loop, blocking between events as the program's
  // main loop does.
  wxGUIEventLoop loop;
  prompts.waiting = &loop;
  const auto start = Clock::now();
  frame.ProcessWindowEvent(train);
  loop.Run();
  return seconds(start);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "window_train_bench", "CORPUS", 5);

  loadCorpusFile(bench.path, false);
  const Corpus corpus = memory.corpus;
  frameMain* frame = createMainWindow();
  frame->Show();

  std::vector<double> engine, window;
  for (int round = 0; round < bench.rounds; ++round) {
    engine.push_back(trainInEngine(corpus));
    window.push_back(trainInWindow(*frame, corpus));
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
