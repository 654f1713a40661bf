// The main window as its tests see it: what they read and what they do, by
// name. The window keeps its widgets to itself; this view is its one
// friend, so a test says what it checks ("the status label", "click
// Generate") rather than which member holds it.
#pragma once

#include <vector>

#include <wx/button.h>
#include <wx/filehistory.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/widgets/growth_chart.h"
#include "ui/window/main_window.h"
#include "ui/widgets/robot_animation.h"

namespace corvane::testing {

// Sends a click of `button`, as the toolkit does.
inline void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

class WindowView {
 public:
  explicit WindowView(frameMain& window) : window_(window) {}

  // ---- The status and the info panel ----
  wxStaticText& statusLabelControl() const { return *window_.lblStatus; }
  wxString statusLabel() const { return statusLabelControl().GetLabelText(); }
  // The value shown for a MemoryInfo key (statistics.h), "data_load" and
  // "model_name" included.
  wxStaticText& infoLabel(const std::u16string& key) const { return *window_.infoValueLabel(key); }
  // What it shows: mnemonics would be drawn as underlines, not as "&".
  wxString info(const std::u16string& key) const { return infoLabel(key).GetLabelText(); }

  // ---- The gauge ----
  wxGauge& gauge() const { return *window_.gaugeProgress; }
  bool gaugeShown() const { return gauge().IsShown(); }

  // The memory and settings the window works on.
  ModelSession& session() const { return window_.session_; }

  // The sources Generate and the robot draw from; tests seed them.
  RandomSources& random() const { return window_.random_; }

  // ---- The output area and the word fields ----
  wxRichTextCtrl& output() const { return *window_.richOutput; }
  wxString outputText() const { return output().GetValue(); }
  wxTextCtrl& topicField() const { return *window_.txtTopic; }
  wxTextCtrl& targetField() const { return *window_.txtTarget; }
  // Puts the words in the fields, as typing them would, and clicks Generate.
  void generate(const wxString& topic, const wxString& target = {}) const {
    topicField().ChangeValue(topic);
    targetField().ChangeValue(target);
    clickGenerate();
  }

  // ---- Where words came from ----
  wxPanel& originsPanel() const { return *window_.panelOrigins; }
  const std::vector<wxStaticText*>& legendEntries() const { return window_.lblOrderBuckets; }
  wxString copiedRunLabel() const { return window_.lblCopiedRun->GetLabelText(); }
  // The pointer rests on the output area's character at `position`.
  void pointAt(long position) const { window_.showCopiedRunAt(position); }
  // The pointer leaves the output area.
  void pointOutside() const {
    wxMouseEvent left(wxEVT_LEAVE_WINDOW);
    left.SetEventObject(&output());
    output().ProcessWindowEvent(left);
  }
  // Selects [from, to) in the output area as the user would.
  void select(long from, long to) const {
    output().SetSelection(from, to);
    wxRichTextEvent changed(wxEVT_RICHTEXT_SELECTION_CHANGED, output().GetId());
    changed.SetEventObject(&output());
    output().ProcessWindowEvent(changed);
  }

  // ---- The buttons ----
  wxButton& generateButton() const { return *window_.btnGenerate; }
  // Clear Text, which is the Stop button during a run.
  wxButton& clearTextButton() const { return *window_.btnClearText; }
  wxButton& exportButton() const { return *window_.btnExport; }
  void clickGenerate() const { click(&generateButton()); }
  void clickClearText() const { click(&clearTextButton()); }
  void clickExport() const { click(&exportButton()); }

  // ---- Menus and recent files ----
  wxMenuBar& menuBar() const { return *window_.menuBar; }
  wxMenu& menu(const wxString& title) const { return *menuBar().GetMenu(menuBar().FindMenu(title)); }
  wxFileHistory& recentCorpora() const { return window_.recentCorpora; }
  wxFileHistory& recentMemories() const { return window_.recentMemories; }

  // ---- The robot and Generate's animation ----
  // The pictures shown, 0 being the robot at rest.
  std::vector<int> robotsShown() const {
    std::vector<int> shown;
    for (int k = 0; k < ui::RobotAnimation::kPictures; ++k)
      if (robotPicture(k).IsShown()) shown.push_back(k);
    return shown;
  }
  wxStaticBitmap& robotPicture(int k) const { return *window_.robot_->picture(k); }
  wxStaticBitmap& logo() const { return *window_.bmpLogo; }
  bool animating() const { return window_.robot_->generating(); }
  int animationLength() const { return window_.robot_->generationLength(); }
  // One tick of the animation's timer, handled as the timer's would be.
  void tickAnimation() const {
    wxTimerEvent tick(window_.robot_->timer());
    window_.ProcessWindowEvent(tick);
  }

  // ---- Training ----
  void useTrainingLoop(ui::TrainingWorker::TrainingLoop loop) const { window_.worker_.loop = loop; }
  // From Train Model until the run's thread is joined.
  bool trainingRunBusy() const { return window_.worker_.busy(); }
  void usePruning(frameMain::Pruning pruning) const { window_.pruning_ = pruning; }
  bool workerStarted() const { return window_.worker_.everStarted(); }
  // From Train Model until the run's end has been handled.
  bool trainingRuns() const { return window_.worker_.busy(); }

  // ---- Layout ----
  wxPanel& mainPanel() const { return *window_.panelMain; }
  wxPanel& controlsPanel() const { return *window_.panelControls; }
  wxPanel& sidePanel() const { return *window_.panelSide; }
  wxPanel& infoPanel() const { return *window_.panelInfo; }
  GrowthChart& chart() const { return *window_.chartGrowth; }

 private:
  frameMain& window_;
};

}  // namespace corvane::testing
