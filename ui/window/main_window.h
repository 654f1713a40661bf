// The main window: output area, word fields and buttons on the left, the
// robot, progress gauge and memory information on the right, and the Data,
// Memory, Style and Help menus.
//
// Contract
// - Built, used and destroyed on the user-interface thread only.
// - The window is made of parts, each with its own file: the info panel
//   (info_panel.h), the output view with where its words came from
//   (output_view.h), the next words (writing_aid.h), the recent files
//   (recent_files.h), Generate and Export (generate_commands.h), the memory
//   commands (memory_commands.h) and the training controller
//   (training_controller.h, over the worker of training_worker.h). Parts
//   reach the window only through WindowShell (window_shell.h): status,
//   progress, prompts. The menus are bound from one table to the parts
//   (main_window.cpp); a new command is a part's method and a row there.
// - The window itself builds and lays out the parts, shows the status and
//   the gauge, turns the controls off during a training run, asks before
//   closing, and keeps what it remembers between sessions
//   (remembered_state.cpp).
// - Tests read the window through its parts and widgets() and work it
//   through its menus and controls, as a user does.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "engine/model_session.h"
#include "engine/random.h"
#include "engine/statistics.h"
#include "ui/window/generate_commands.h"
#include "ui/window/memory_commands.h"
#include "ui/window/output_view.h"
#include "ui/window/recent_files.h"
#include "ui/window/remembered_state.h"
#include "ui/window/training_controller.h"
#include "ui/window/window_shell.h"
#include "ui/window/writing_aid.h"
#include "ui/window/word_origins.h"

namespace corvane::ui {
class InfoPanel;
class Prompts;
class RobotAnimation;
}  // namespace corvane::ui

class GrowthChart;
class wxButton;
class wxGauge;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxPanel;
class wxRichTextCtrl;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// The window's widgets, for its tests and for the parts it builds them for.
struct WindowWidgets {
  wxPanel* mainPanel = nullptr;
  GrowthChart* chart = nullptr;
  wxPanel* controlsPanel = nullptr;
  wxButton* generate = nullptr;
  wxTextCtrl* topic = nullptr;
  wxTextCtrl* target = nullptr;
  // Clear Text, which is the Stop button during a training run.
  wxButton* clearText = nullptr;
  wxButton* exportText = nullptr;
  wxPanel* sidePanel = nullptr;
  wxStaticBitmap* logo = nullptr;
  wxGauge* gauge = nullptr;
  wxMenuBar* menuBar = nullptr;
  wxMenuItem* showOrigins = nullptr;
  wxMenuItem* showNextWords = nullptr;
};

class frameMain : public wxFrame, public corvane::ui::WindowShell {
 public:
  // Talks to the user through `prompts`, which outlives the window.
  frameMain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, corvane::ui::Prompts& prompts);
  ~frameMain() override;

  // Lays the parts out in the client area, or in the window's smallest
  // size when the client area is smaller (see main_window.cpp).
  bool Layout() override;

  // Takes the settings and the window's place and size kept in `path`
  // (remembered_state.h) and keeps them there again when they change and
  // when the window closes. Without it the window keeps nothing.
  void rememberIn(const wxString& path);

  // Files dropped on the window (memory_commands.h).
  bool dropFiles(const wxArrayString& files) { return memoryCommands_->dropFiles(files); }

  // Whether the memory was trained, renamed or pruned since it was last
  // saved, loaded or cleared: closing, clearing or loading over it asks first.
  bool memoryChanged() const { return session_.changedSinceSaved(); }

  // ---- The parts ----
  corvane::ModelSession& session() { return session_; }
  corvane::ui::InfoPanel& infoPanel() { return *info_; }
  corvane::ui::RecentFiles& recentFiles() { return recent_; }
  corvane::ui::MemoryCommands& memoryCommands() { return *memoryCommands_; }
  corvane::ui::TrainingController& training() { return *training_; }
  corvane::ui::RobotAnimation& robot() { return *robot_; }
  corvane::ui::OutputView& outputView() { return *output_; }
  corvane::ui::WritingAid& writingAid() { return *writingAid_; }
  // The sources Generate and the robot draw from; tests seed them.
  corvane::RandomSources& random() { return random_; }
  const WindowWidgets& widgets() const { return widgets_; }

  corvane::ui::GenerateCommands& generateCommands() { return *generate_; }

  // ---- Commands the window keeps ----
  void clearTextOrStop();
  void toggleOrigins();
  void toggleNextWords();

  // ---- WindowShell, for the parts ----
  wxWindow& dialogParent() override { return *this; }
  corvane::ui::Prompts& prompts() override { return prompts_; }
  void showStatus(const std::string& status) override;
  void showStatusText(const wxString& text) override;
  void restoreStatus() override;
  void showProgress(int percent) override;
  void showRunProgress(int percent, const std::string& status) override;
  void showIdle() override;
  void repaintNow() override;
  void rememberedStateChanged() override { saveRememberedState(); }

 private:

  void OnClose(wxCloseEvent& event);

  void buildMainPanel();
  void buildControlsPanel();
  void buildSidePanel();
  void buildMenuBar();
  void buildParts();
  void bindHandlers();
  // The info panel and the corpus index follow the session's changes.
  void followSession();
  void refreshInfo();
  corvane::Memory& memory() { return session_.memory(); }
  const corvane::Memory& memory() const { return session_.memory(); }
  corvane::Settings& settings() { return session_.settings(); }
  void acceptDroppedFiles();
  void saveRememberedState();

  void loadWindowIcon();
  // The window's smallest size is what its parts need; a window larger
  // than the screen it is on is shrunk to fit, down to that size, and moved
  // onto it.
  void fitOnScreen();
  // Tab and Shift+Tab leave the output area for the other controls, and
  // Enter in a word field generates.
  void bindKeys();
  // Screen readers read the output area's text as its description.
  void exposeOutputText();

  // Training-run mode: the four menus, Generate and Export off and the
  // Clear Text button turned into the Stop button; or all of it back.
  void setBusy(bool busy);
  // Shows or hides the gauge by giving it `height` pixels.
  void setGaugeHeight(int height);

  // Gives the growth chart and the next words the output area's text and
  // background colours.
  void partsFollowOutputStyle();
  // From Train Model until the run's end has been handled.
  bool trainingRuns() const;

  corvane::ui::Prompts& prompts_;
  WindowWidgets widgets_;
  corvane::ui::InfoPanel* info_ = nullptr;
  // The menus the table binds, by their place on the bar.
  std::vector<wxMenu*> menus_;
  // Height in pixels of the gauge: 0 hides it, 10 shows it.
  int gaugeHeight_ = 0;
  wxColour restingButtonColour_;
  // The memory and settings the window works on. Declared before the
  // training controller, whose worker trains it until it is gone.
  corvane::ModelSession session_;
  // The short status word: "idle", "training...", "loading...",
  // "saving...", "finalizing...".
  std::string statusText_ = "idle";
  // Unseeded: each session writes other text. Declared before the robot,
  // which draws from it.
  corvane::RandomSources random_;
  std::unique_ptr<corvane::ui::RobotAnimation> robot_;
  std::unique_ptr<corvane::ui::OutputView> output_;
  std::unique_ptr<corvane::ui::WritingAid> writingAid_;
  corvane::ui::RecentFiles recent_{*this};
  std::unique_ptr<corvane::ui::TrainingController> training_;
  std::unique_ptr<corvane::ui::MemoryCommands> memoryCommands_;
  std::unique_ptr<corvane::ui::GenerateCommands> generate_;
  wxString rememberedStatePath_;
};
