// The main window as its tests see it: what they read and what they do, by
// name, through the window's parts and widgets, so that a test says what it
// checks ("the status label", "click Generate") rather than where it is.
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
#include "ui/window/info_panel.h"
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
  wxStaticText& statusLabelControl() const { return window_.infoPanel().statusLabel(); }
  wxString statusLabel() const { return statusLabelControl().GetLabelText(); }
  // The value shown for a MemoryInfo key (statistics.h), "data_load" and
  // "model_name" included.
  wxStaticText& infoLabel(const std::u16string& key) const { return *window_.infoPanel().valueLabel(key); }
  // What it shows: mnemonics would be drawn as underlines, not as "&".
  wxString info(const std::u16string& key) const { return infoLabel(key).GetLabelText(); }

  // Shows the engine's figures for the session's memory, as after a change
  // the window was told of; for tests that change the memory themselves.
  void refreshInfo() const { window_.infoPanel().show(memoryInfo(window_.session().memory())); }

  // ---- The gauge ----
  wxGauge& gauge() const { return *widgets().gauge; }
  bool gaugeShown() const { return gauge().IsShown(); }

  // The memory and settings the window works on.
  ModelSession& session() const { return window_.session(); }

  // The sources Generate and the robot draw from; tests seed them.
  RandomSources& random() const { return window_.random(); }

  // ---- The output area and the word fields ----
  wxRichTextCtrl& output() const { return window_.outputView().control(); }
  wxString outputText() const { return output().GetValue(); }
  wxTextCtrl& topicField() const { return *widgets().topic; }
  wxTextCtrl& targetField() const { return *widgets().target; }
  // Puts the words in the fields, as typing them would, and clicks Generate.
  void generate(const wxString& topic, const wxString& target = {}) const {
    topicField().ChangeValue(topic);
    targetField().ChangeValue(target);
    clickGenerate();
  }

  // ---- Where words came from ----
  wxPanel& originsPanel() const { return window_.outputView().originsPanel(); }
  const std::vector<wxStaticText*>& legendEntries() const { return window_.outputView().legendEntries(); }
  wxString copiedRunLabel() const { return window_.outputView().copiedRunLabel().GetLabelText(); }
  // The pointer rests on the output area's character at `position`.
  void pointAt(long position) const { window_.outputView().showCopiedRunAt(position); }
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
  wxButton& generateButton() const { return *widgets().generate; }
  // Clear Text, which is the Stop button during a run.
  wxButton& clearTextButton() const { return *widgets().clearText; }
  wxButton& exportButton() const { return *widgets().exportText; }
  void clickGenerate() const { click(&generateButton()); }
  void clickClearText() const { click(&clearTextButton()); }
  void clickExport() const { click(&exportButton()); }

  // ---- Menus and recent files ----
  wxMenuBar& menuBar() const { return *widgets().menuBar; }
  wxMenu& menu(const wxString& title) const { return *menuBar().GetMenu(menuBar().FindMenu(title)); }
  // Most recent first.
  std::vector<wxString> recentCorpora() const { return window_.recentFiles().files(ui::RecentList::Corpora); }
  std::vector<wxString> recentMemories() const { return window_.recentFiles().files(ui::RecentList::Memories); }

  // The menu command of the recent entry at `position` of `list`.
  int recentEntryId(ui::RecentList list, int position) const {
    return (list == ui::RecentList::Corpora ? ui::RecentFiles::kCorporaBaseId : ui::RecentFiles::kMemoriesBaseId) +
           position;
  }
  void loadDataFrom(const wxString& path) const { window_.memoryCommands().loadDataFrom(path); }
  void loadModelFrom(const wxString& path) const { window_.memoryCommands().loadModelFrom(path); }

  // ---- The robot and Generate's animation ----
  // The pictures shown, 0 being the robot at rest.
  std::vector<int> robotsShown() const {
    std::vector<int> shown;
    for (int k = 0; k < ui::RobotAnimation::kPictures; ++k)
      if (robotPicture(k).IsShown()) shown.push_back(k);
    return shown;
  }
  wxStaticBitmap& robotPicture(int k) const { return *window_.robot().picture(k); }
  wxStaticBitmap& logo() const { return *widgets().logo; }
  bool animating() const { return window_.robot().generating(); }
  int animationLength() const { return window_.robot().generationLength(); }
  // One tick of the animation's timer, handled as the timer's would be.
  void tickAnimation() const {
    wxTimerEvent tick(window_.robot().timer());
    window_.ProcessWindowEvent(tick);
  }

  // ---- Training ----
  void useTrainingLoop(ui::TrainingWorker::TrainingLoop loop) const { window_.training().worker().loop = loop; }
  // From Train Model until the run's thread is joined.
  bool trainingRunBusy() const { return window_.training().worker().busy(); }
  void usePruning(ui::MemoryCommands::Pruning pruning) const { window_.memoryCommands().usePruning(pruning); }
  bool workerStarted() const { return window_.training().worker().everStarted(); }
  // From Train Model until the run's end has been handled.
  bool trainingRuns() const { return window_.training().running(); }

  // ---- Layout ----
  wxPanel& mainPanel() const { return *widgets().mainPanel; }
  wxPanel& controlsPanel() const { return *widgets().controlsPanel; }
  wxPanel& sidePanel() const { return *widgets().sidePanel; }
  wxPanel& infoPanel() const { return window_.infoPanel(); }
  GrowthChart& chart() const { return *widgets().chart; }

 private:
  const WindowWidgets& widgets() const { return window_.widgets(); }
  frameMain& window_;
};

}  // namespace corvane::testing
