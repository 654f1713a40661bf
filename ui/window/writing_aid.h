// Write with the memory: the next-words panel beside the output area,
// following the text before the caret in the output area, or in a word
// field while that has the focus, and inserting the word chosen there.
//
// Contract
// - Built, used and destroyed on the user-interface thread only.
// - Reads the session's memory only while shown and while no training run
//   owns it (`trainingRuns`); during a run the panel shows no context, and
//   follow() after the run shows the trained memory's words.
// - Only the last kFollowedCharacters before the caret are read: the
//   context found lies within the last few dozen tokens, and a long output
//   area must not slow typing.
// - In or at the end of a generated passage (also after the paragraph
//   break written after it) only the passage is read: the window's breaks
//   and indents are layout, and the passage's own tokens lead to the
//   context its walk was in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace corvane {
class ModelSession;
}

namespace corvane::ui {

class NextWordsPanel;
class OutputView;

class WritingAid {
 public:
  static constexpr long kFollowedCharacters = 4096;

  // Puts the panel, hidden, into `row` of `parent`, beside the output area.
  // `wordFields` are followed while they have the focus.
  WritingAid(wxWindow* parent, wxSizer* row, ModelSession& session, OutputView& output,
             std::vector<wxTextCtrl*> wordFields, std::function<bool()> trainingRuns);

  bool shown() const { return shown_; }
  void show(bool shown);
  // Looks the text before the caret up again (the memory or the settings
  // changed, or a run ended).
  void follow();
  // Alt+1..Alt+9: inserts the word of row `index` at the caret.
  void choose(std::size_t index);

  NextWordsPanel& panel() const { return *panel_; }

 private:
  std::u16string textBeforeCaret() const;
  void insert(const std::u16string& token);
  // Follows once the control has handled the event (the caret has moved).
  void followSoon();

  ModelSession& session_;
  OutputView& output_;
  std::vector<wxTextCtrl*> wordFields_;
  std::function<bool()> trainingRuns_;
  NextWordsPanel* panel_ = nullptr;
  bool shown_ = false;
  bool followPending_ = false;
  // The word field followed; nullptr: the output area.
  wxTextCtrl* field_ = nullptr;
};

}  // namespace corvane::ui
