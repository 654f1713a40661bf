// What the window benchmarks share: an application that opens no window of
// its own, prompts that answer without a person, and the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <wx/app.h>

#include "ui/prompts.h"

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

inline double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace corvane::bench
