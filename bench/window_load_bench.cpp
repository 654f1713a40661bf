// "Load Data..." in the real window against reading the same corpus in the
// engine alone (readCorpusFile), in turns, with the median times compared;
// a thread watches the gauge's value meanwhile, to show that it moves. Run
// under a display (xvfb-run). Usage: window_load_bench CORPUS [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "engine/memory.h"
#include "persistence/corpus_reader.h"
#include "ui/app.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "bench/window_bench.h"

using namespace corvane;

namespace {

using namespace corvane::bench;

double readInEngine(const std::string& path) {
  const auto start = Clock::now();
  const ReadCorpus read = readCorpusFile(path, false);
  return seconds(start);
}

// The gauge's values as a watcher sees them every millisecond: for the
// report, not a measurement.
double loadInWindow(frameMain& frame, const std::string& path, std::set<int>& gaugeValues) {
  std::atomic<bool> loading = true;
  std::thread watcher([&] {
    while (loading) {
      gaugeValues.insert(progressPercent.load());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto start = Clock::now();
  frame.loadDataFrom(wxString::FromUTF8(path));
  const double took = seconds(start);
  loading = false;
  watcher.join();
  return took;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "window_load_bench", "CORPUS", 3);
  QuietPrompts prompts;
  ui::ScopedPrompts scoped(prompts);
  frameMain* frame = createMainWindow();
  frame->Show();

  std::vector<double> engine, window;
  std::set<int> gaugeValues;
  for (int round = 0; round < bench.rounds; ++round) {
    engine.push_back(readInEngine(bench.path));
    window.push_back(loadInWindow(*frame, bench.path, gaugeValues));
  }
  std::printf("%zu tokens, %d rounds: engine %.3f s, window %.3f s (medians); window / engine %.3f; "
              "the gauge showed %zu values\n",
              memory.corpus.size(), bench.rounds, median(engine), median(window), median(window) / median(engine),
              gaugeValues.size());
  frame->Destroy();
  return 0;
}
