// The memory information on the side panel: the status word and, under
// "Data Load:" and "Memory Info:", the figures of the corpus and the memory
// (engine/statistics.h's MemoryInfo texts), each value in a column of its
// own wide enough for the widest figure.
//
// Contract
// - Built, used and destroyed on the user-interface thread only.
// - Shows texts it is given; it never reads a memory, so it may show the
//   figures a training run reports while the run owns the memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>

#include "engine/statistics.h"

class wxStaticText;

namespace corvane::ui {

class InfoPanel : public wxPanel {
 public:
  // On a panel of `background`, which the labels' colours are chosen for.
  InfoPanel(wxWindow* parent, const wxColour& background);

  // Shows the entries of `info` that the panel has rows for.
  void show(const MemoryInfoMap& info);
  // What the status line reads; it shows texts as they are ("&" too).
  void showStatus(const wxString& text);

  wxStaticText& statusLabel() const { return *status_; }
  // The value label of the MemoryInfo entry `key`, or nullptr.
  wxStaticText* valueLabel(const std::u16string& key) const;

 private:
  wxStaticText* status_ = nullptr;
  // The value labels with the MemoryInfo entries they show.
  std::vector<std::pair<const char16_t*, wxStaticText*>> values_;
  wxStaticText* modelName_ = nullptr;
};

}  // namespace corvane::ui
