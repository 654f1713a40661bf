// Loading a memory file from the window against loading it in the engine
// alone: the same file is loaded by loadMemory() directly and by "Load
// Model..." in the real window (gauge, repainting, statistics, growth
// chart), in turns, and the median times are compared. Each load starts
// from an empty memory. Run under a display (xvfb-run).
// Usage: window_load_bench MEMORY_FILE [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "engine/memory.h"
#include "persistence/memory_file.h"
#include "ui/app.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Chooses the memory file and notes what the window said.
class ChoosingPrompts : public ui::Prompts {
 public:
  explicit ChoosingPrompts(wxString path) : path_(std::move(path)) {}
  bool loaded = false;
  void tell(const wxString&, const wxString& caption) override { loaded = caption == "Memory is loaded!"; }
  std::size_t ask(wxWindow*, const wxString&, const wxString&, const std::vector<wxString>& answers) override {
    return answers.size() - 1;  // the answer that changes nothing
  }
  std::optional<wxString> choosePath(wxWindow*, const ui::FileRequest&) override { return path_; }
  std::optional<wxColour> chooseColour(wxWindow*, const wxColourData&) override { return std::nullopt; }
  bool openDocument(const wxString&) override { return false; }

 private:
  wxString path_;
};

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double loadInEngine(const std::string& path) {
  clearMemory();
  const auto start = Clock::now();
  loadMemory(path);
  return seconds(start);
}

double loadInWindow(frameMain& frame, const std::string& path) {
  clearMemory();
  ChoosingPrompts prompts(wxString::FromUTF8(path));
  ui::ScopedPrompts scoped(prompts);
  wxCommandEvent load(wxEVT_MENU, frame.menuBar->FindMenuItem("Memory", "Load Model..."));
  const auto start = Clock::now();
  frame.ProcessWindowEvent(load);
  const double taken = seconds(start);
  if (!prompts.loaded) {
    std::fprintf(stderr, "window_load_bench: the window did not load %s\n", path.c_str());
    std::exit(1);
  }
  return taken;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_load_bench MEMORY_FILE [ROUNDS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "window_load_bench: no display (run under xvfb-run)\n");
    return 1;
  }
  wxGUIEventLoop loop;
  wxEventLoopActivator activeLoop(&loop);
  frameMain* frame = createMainWindow();
  frame->Show();

  std::vector<double> engine, window;
  for (int round = 0; round < rounds; ++round) {
    engine.push_back(loadInEngine(path));
    window.push_back(loadInWindow(*frame, path));
  }
  std::printf("%s, %d rounds: engine %.3f s, window %.3f s (medians)\n", path.c_str(), rounds, median(engine),
              median(window));
  std::printf("window / engine: %.3f (goal: as fast as the engine)\n", median(window) / median(engine));
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
  wxEntryCleanup();
  return 0;
}
