// What a part of the main window may ask of the window around it: the
// window that owns dialogs, the seam that talks to the user, and the status
// and progress shown in the side panel. Parts never reach the window's
// other widgets or each other's through it.
//
// Contract
// - Called on the user-interface thread only.
// - The shell outlives every part that holds it.
#pragma once

#include <string>

#include <wx/string.h>

class wxWindow;

namespace corvane::ui {

class Prompts;

class WindowShell {
 public:
  // The parent of the dialogs a part opens.
  virtual wxWindow& dialogParent() = 0;
  virtual Prompts& prompts() = 0;
  // Shows the short status word ("loading...", "idle") and repaints at once.
  virtual void showStatus(const std::string& status) = 0;
  // Shows `text` where the status word goes without making it the status
  // (Generate's animation, "indexing...").
  virtual void showStatusText(const wxString& text) = 0;
  // Shows the status word again after showStatusText.
  virtual void restoreStatus() = 0;
  // Shows the gauge at `percent`, repainting when that changed.
  virtual void showProgress(int percent) = 0;
  // A training run's report: the gauge at `percent` and the status word,
  // both without repainting (the report repaints once it is all shown).
  virtual void showRunProgress(int percent, const std::string& status) = 0;
  // How the window looks once a long action is over, which it shows before
  // telling how the action went: the gauge hidden and the status "idle".
  virtual void showIdle() = 0;
  // Repaints what changed without handling any user input.
  virtual void repaintNow() = 0;
  // What the window remembers across sessions changed: keep it now.
  virtual void rememberedStateChanged() = 0;

 protected:
  ~WindowShell() = default;
};

}  // namespace corvane::ui
