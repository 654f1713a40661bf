// Generate, the status the robot's animation leaves after it, and Export.
//
// Contract
// - Built, used and destroyed on the user-interface thread only; Generate
//   and Export are off while a training run owns the memory.
// - Generate writes into the output view; the window hands it the robot's
//   timer ticks (animationTick()) and the session's changes.
#pragma once

#include <optional>

#include <wx/string.h>

#include "engine/random.h"
#include "engine/scoring.h"

class wxTextCtrl;

namespace corvane {
class ModelSession;
struct GeneratedText;
}  // namespace corvane

namespace corvane::ui {

class OutputView;
class RecentFiles;
class RobotAnimation;
class WindowShell;

// The window's parts Generate reads and writes.
struct GenerateParts {
  OutputView& output;
  RobotAnimation& robot;
  RecentFiles& recent;
  wxTextCtrl& topic;
  wxTextCtrl& target;
};

class GenerateCommands {
 public:
  // Draws from `random`, which the robot shares.
  GenerateCommands(WindowShell& shell, ModelSession& session, RandomSources& random, const GenerateParts& parts);

  // Writes a passage from the topic (towards the target) word, or says why
  // nothing was written.
  void generate();
  // Export...: appends the output area's text to a file as one line.
  void exportText();
  // One tick of the robot's animation; once it ends, the status says which
  // forms of the words typed were used.
  void animationTick();

  // The model changed: the drafts' fluency model goes with it.
  void modelChanged() { draftScorer_.reset(); }
  // A corpus came: a limit without one to check it is told again.
  void corpusLoaded() { toldLimitUnchecked_ = false; }

 private:
  // What Generate ranks its drafts by, built at first need for the memory
  // as it is.
  const TextScorer& draftScorer();
  // Generate's message when no text kept to Max. Copied Run.
  void tellCopyLimitUnmet(const GeneratedText& result);
  // Generate's word when a limit is set and no corpus can check it.
  void tellLimitUnchecked();

  WindowShell& shell_;
  ModelSession& session_;
  RandomSources& random_;
  OutputView& output_;
  RobotAnimation& robot_;
  RecentFiles& recent_;
  wxTextCtrl& topic_;
  wxTextCtrl& target_;
  // The forms Generate used for words typed otherwise, shown as the status
  // once the animation ends.
  wxString formsTaken_;
  // A limit on copied runs without a corpus to check it is told once, until
  // a corpus is loaded.
  bool toldLimitUnchecked_ = false;
  std::optional<TextScorer> draftScorer_;
};

}  // namespace corvane::ui
