// "Load Data..." in the real window against reading the same corpus in the
// engine alone (readCorpusFile), in turns, with the median times compared.
// Run under a display (xvfb-run). Usage: window_load_bench CORPUS [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "engine/memory.h"
#include "persistence/corpus_reader.h"
#include "ui/app.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "bench/window_bench.h"

using namespace corvane;

namespace {

using namespace corvane::bench;

// Sets `tokens` to the corpus's length.
double readInEngine(const std::string& path, std::size_t& tokens) {
  const auto start = Clock::now();
  const ReadCorpus read = readCorpusFile(path, false);
  const double taken = seconds(start);
  tokens = read.corpus.size();
  return taken;
}

double loadInWindow(frameMain& frame, const std::string& path) {
  const auto start = Clock::now();
  frame.memoryCommands().loadDataFrom(wxString::FromUTF8(path));
  return seconds(start);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "window_load_bench", "CORPUS", 3);
  QuietPrompts prompts;
  frameMain* frame = createMainWindow(prompts);
  frame->Show();

  std::vector<double> engine, window;
  std::size_t tokens = 0;
  for (int round = 0; round < bench.rounds; ++round) {
    engine.push_back(readInEngine(bench.path, tokens));
    window.push_back(loadInWindow(*frame, bench.path));
  }
  std::printf("%zu tokens, %d rounds: engine %.3f s, window %.3f s (medians); window / engine %.3f\n",
              tokens, bench.rounds, median(engine), median(window), median(window) / median(engine));
  frame->Destroy();
  return 0;
}
