// What the window benchmarks share: an application that opens no window of
// its own, prompts that answer without a person, and the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>

#include "ui/dialogs/prompts.h"

namespace corvane::bench {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Every question gets the answer that changes nothing; messages go unread.
class QuietPrompts : public ui::Prompts {
 public:
  void tell(const wxString&, const wxString&) override {}
  std::size_t ask(wxWindow*, const wxString&, const wxString&, const std::vector<wxString>& answers) override {
    return answers.size() - 1;
  }
  std::optional<wxString> choosePath(wxWindow*, const ui::FileRequest&) override { return std::nullopt; }
  std::optional<wxColour> chooseColour(wxWindow*, const wxColourData&) override { return std::nullopt; }
  bool openDocument(const wxString&) override { return false; }
};

// Sends `frame` the command of `item` in `menu`, as choosing it does.
inline void runMenuCommand(wxFrame& frame, const wxString& menu, const wxString& item) {
  wxCommandEvent command(wxEVT_MENU, frame.GetMenuBar()->FindMenuItem(menu, item));
  frame.ProcessWindowEvent(command);
}

// A window benchmark's run: "NAME FILE [ROUNDS]" read (the usage and exit 2
// otherwise), wxWidgets started on a display (exit 1 without one) with its
// event loop active, and a settings folder of its own, as loading a file
// remembers it among the recent ones: not in the user's settings. The
// destructor ends wxWidgets; destroy the windows before it runs.
class WindowBench {
 public:
  WindowBench(int argc, char** argv, const char* name, const char* fileName, int defaultRounds)
      : config_(std::filesystem::temp_directory_path() / (std::string("corvane-") + name)) {
    if (argc < 2) {
      std::fprintf(stderr, "usage: %s %s [ROUNDS]\n", name, fileName);
      std::exit(2);
    }
    path = argv[1];
    rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRounds;
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
      std::fprintf(stderr, "%s: no display (run under xvfb-run)\n", name);
      std::exit(1);
    }
    loop_.emplace();
    activeLoop_.emplace(&*loop_);
  }
  WindowBench(const WindowBench&) = delete;
  WindowBench& operator=(const WindowBench&) = delete;
  ~WindowBench() {
    wxTheApp->ProcessPendingEvents();
    activeLoop_.reset();
    loop_.reset();
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(config_, ignored);
  }

  std::string path;
  int rounds = 1;

 private:
  std::filesystem::path config_;
  std::optional<wxGUIEventLoop> loop_;
  std::optional<wxEventLoopActivator> activeLoop_;
};

inline double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace corvane::bench
