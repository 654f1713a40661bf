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
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_load_bench CORPUS [ROUNDS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // Loading remembers the file among the recent ones: not in the user's settings.
  const std::filesystem::path config = std::filesystem::temp_directory_path() / "corvane-window-load-bench";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "window_load_bench: no display (run under xvfb-run)\n");
    return 1;
  }
  wxGUIEventLoop loop;
  wxEventLoopActivator activeLoop(&loop);
  QuietPrompts prompts;
  ui::ScopedPrompts scoped(prompts);
  frameMain* frame = createMainWindow();
  frame->Show();

  std::vector<double> engine, window;
  std::set<int> gaugeValues;
  for (int round = 0; round < rounds; ++round) {
    engine.push_back(readInEngine(path));
    window.push_back(loadInWindow(*frame, path, gaugeValues));
  }
  std::printf("%zu tokens, %d rounds: engine %.3f s, window %.3f s (medians); window / engine %.3f; "
              "the gauge showed %zu values\n",
              memory.corpus.size(), rounds, median(engine), median(window), median(window) / median(engine),
              gaugeValues.size());
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
  wxEntryCleanup();
  std::filesystem::remove_all(config);
  return 0;
}
