// Loading a memory file from the window against loading it in the engine
// alone: the same file is loaded by loadMemory() directly and as "Load
// Model..." loads it in the real window once it is chosen (gauge,
// repainting, statistics, growth chart), in turns, and the median times
// are compared. Each load starts
// from an empty memory. Run under a display (xvfb-run).
// Usage: window_load_model_bench MEMORY_FILE [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/init.h>

#include "bench/window_bench.h"
#include "engine/memory.h"
#include "persistence/memory_file.h"
#include "ui/app.h"
#include "ui/window/main_window.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

// Notes whether the window said it loaded.
class NotingPrompts : public QuietPrompts {
 public:
  bool loaded = false;
  void tell(const wxString&, const wxString& caption) override { loaded = caption == "Memory is loaded!"; }
};

// The model is freed after the clock stops.
double loadInEngine(const std::string& path) {
  Memory memory;
  const auto start = Clock::now();
  loadMemory(memory, path);
  return seconds(start);
}

double loadInWindow(frameMain& frame, NotingPrompts& prompts, const std::string& path) {
  runMenuCommand(frame, "Memory", "Clear Model");
  prompts.loaded = false;
  const auto start = Clock::now();
  frame.memoryCommands().loadModelFrom(wxString::FromUTF8(path));
  const double taken = seconds(start);
  if (!prompts.loaded) {
    std::fprintf(stderr, "window_load_model_bench: the window did not load %s\n", path.c_str());
    std::exit(1);
  }
  return taken;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "window_load_model_bench", "MEMORY_FILE", 5);
  NotingPrompts prompts;
  frameMain* frame = createMainWindow(prompts);
  frame->Show();

  std::vector<double> engine, window;
  for (int round = 0; round < bench.rounds; ++round) {
    engine.push_back(loadInEngine(bench.path));
    window.push_back(loadInWindow(*frame, prompts, bench.path));
  }
  std::printf("%s, %d rounds: engine %.3f s, window %.3f s (medians)\n", bench.path.c_str(), bench.rounds,
              median(engine), median(window));
  std::printf("window / engine: %.3f (goal: as fast as the engine)\n", median(window) / median(engine));
  frame->Destroy();
  return 0;
}
