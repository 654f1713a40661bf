// The main window: output area, word fields and buttons on the left, the
// robot, progress gauge and memory information on the right, and the Data,
// Memory, Style and Help menus.
//
// Contract
// - Built, used and destroyed on the user-interface thread only.
// - The window holds widgets, the robot (robot_animation.h) and the training
//   worker (training_worker.h); all model state is the engine's globals.
// - Handlers are split by concern over several files: construction and the
//   info panel (main_window.cpp), Load Data (load_data.cpp), the settings dialog
//   (settings_dialog.cpp), the make-up view (memory_makeup_dialog.cpp), style/help/about (style_help_commands.cpp), the
//   memory commands (memory_commands.cpp, with prune_dialog.cpp), dropped files (file_drop.cpp), recent files and folders
//   (recent_files.cpp), training (training_task.cpp) and generation (generation_view.cpp).
// - The widgets are private; the window's tests read and work them through
//   WindowView (tests/ui/window_view.h), its one friend.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "engine/model_session.h"
#include "engine/prune.h"
#include "engine/random.h"
#include "engine/statistics.h"
#include "ui/widgets/growth_series.h"
#include "ui/window/remembered_state.h"
#include "ui/window/training_worker.h"
#include "ui/window/word_origins.h"

namespace corvane::ui {
struct FileRequest;
class RobotAnimation;
}  // namespace corvane::ui
namespace corvane::testing {
class WindowView;
}

class GrowthChart;
class wxBoxSizer;
class wxGauge;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxRichTextCtrl;
class wxStaticBitmap;
class wxStaticText;
class wxButton;
class wxTextCtrl;

class frameMain : public wxFrame {
 public:
  frameMain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style);
  ~frameMain() override;

  virtual void OnGenerate(wxCommandEvent& event);
  virtual void OnGenerateSettings(wxCommandEvent& event);
  virtual void OnMemoryMakeup(wxCommandEvent& event);
  virtual void OnClearText(wxCommandEvent& event);
  virtual void OnExport(wxCommandEvent& event);
  virtual void OnLoadData(wxCommandEvent& event);
  virtual void OnClearData(wxCommandEvent& event);
  virtual void OnLoadModel(wxCommandEvent& event);
  virtual void OnSaveModel(wxCommandEvent& event);
  virtual void OnClearModel(wxCommandEvent& event);
  virtual void OnPruneModel(wxCommandEvent& event);
  virtual void OnTextColor(wxCommandEvent& event);
  virtual void OnBackgroundColor(wxCommandEvent& event);
  void OnShowOrigins(wxCommandEvent& event);
  virtual void OnHelp(wxCommandEvent& event);
  virtual void OnAbout(wxCommandEvent& event);
  virtual void OnTrainModel(wxCommandEvent& event);
  void OnRecentCorpus(wxCommandEvent& event);
  void OnRecentMemory(wxCommandEvent& event);
  virtual void OnAnimationTimer(wxTimerEvent& event);
  // Copies the MemoryInfo texts into the value labels of the info panel.
  virtual void RefreshInfo();
  // Lays the parts out in the client area, or in the window's smallest
  // size when the client area is smaller (see main_window.cpp).
  bool Layout() override;

  // What Load Data... and Load Model... do once they have a path. A file
  // that loads goes on top of its recent files; one that does not is taken
  // off them.
  void loadDataFrom(const wxString& path);
  void loadModelFrom(const wxString& path);
  // Files dropped on the window: a .mem file loads as a memory, anything
  // else as a corpus; refused during a training run and for more than one
  // file. Returns whether a file was taken.
  bool dropFiles(const wxArrayString& files);

  // Whether the memory was trained, renamed or pruned since it was last
  // saved, loaded or cleared: closing, clearing or loading over it asks first.
  bool memoryChanged() const { return session_.changedSinceSaved(); }

  // What Prune Model does once the user has confirmed.
  using Pruning = corvane::Memory (*)(const corvane::Memory&, std::int32_t minActivation);

  // Takes the settings and the window's place and size kept in `path`
  // (remembered_state.h) and keeps them there again when they change and
  // when the window closes. Without it the window keeps nothing.
  void rememberIn(const wxString& path);

  // The training worker's reports.
  void OnThreadUpdate(wxThreadEvent& event);

  // The recent files at the foot of the Data and Memory menus.
  static constexpr int kRecentCorporaId = wxID_HIGHEST + 1;
  static constexpr int kRecentMemoriesId = kRecentCorporaId + corvane::ui::kRecentFileCount;

 private:
  // The window's tests read and work it through this view.
  friend class corvane::testing::WindowView;

  void OnClose(wxCloseEvent& event);

  // The widgets, made once by the constructor and owned by the toolkit.
  wxPanel* panelMain = nullptr;
  wxRichTextCtrl* richOutput = nullptr;
  GrowthChart* chartGrowth = nullptr;
  wxPanel* panelControls = nullptr;
  wxButton* btnGenerate = nullptr;
  wxTextCtrl* txtTopic = nullptr;
  wxTextCtrl* txtTarget = nullptr;
  wxButton* btnClearText = nullptr;
  wxButton* btnExport = nullptr;
  wxPanel* panelSide = nullptr;
  wxStaticBitmap* bmpLogo = nullptr;
  wxGauge* gaugeProgress = nullptr;
  wxPanel* panelInfo = nullptr;
  wxStaticText* lblStatus = nullptr;
  wxStaticText* lblWords = nullptr;
  wxStaticText* lblModel = nullptr;
  wxStaticText* lblNeurons = nullptr;
  wxStaticText* lblConnections = nullptr;
  wxStaticText* lblAvgConnection = nullptr;
  wxStaticText* lblAvgActivation = nullptr;
  wxStaticText* lblAvgOrder = nullptr;
  wxStaticText* lblMaxOrder = nullptr;
  wxStaticText* lblSizeOnRam = nullptr;
  wxMenuBar* menuBar = nullptr;
  wxMenu* menuData = nullptr;
  wxMenu* menuMemory = nullptr;
  wxMenu* menuStyle = nullptr;
  wxMenu* menuHelp = nullptr;
  wxMenuItem* itemShowOrigins = nullptr;
  // Under the output area while Show Where Words Came From is on.
  wxPanel* panelOrigins = nullptr;
  wxStaticText* lblOrderLegend = nullptr;
  std::vector<wxStaticText*> lblOrderBuckets;
  wxStaticText* lblCopiedRun = nullptr;
  wxFileHistory recentCorpora{corvane::ui::kRecentFileCount, kRecentCorporaId};
  wxFileHistory recentMemories{corvane::ui::kRecentFileCount, kRecentMemoriesId};

  // Height in pixels of gaugeProgress: 0 hides it, 10 shows it.
  int gaugeHeight = 0;

  void buildMainPanel();
  void buildControlsPanel();
  void buildSidePanel();
  void buildInfoPanel();
  void buildMenuBar();
  void buildOriginsPanel();
  void bindOriginEvents();
  void bindHandlers();
  // The info panel and the corpus index follow the session's changes.
  void followSession();
  corvane::Memory& memory() { return session_.memory(); }
  const corvane::Memory& memory() const { return session_.memory(); }
  corvane::Settings& settings() { return session_.settings(); }
  void acceptDroppedFiles();
  void saveRememberedState();

  // The file chooser for `request`, opened in the folder it was last used in;
  // the folder of a chosen file is remembered for the next time.
  std::optional<wxString> chooseFile(const corvane::ui::FileRequest& request);
  static void showRecentFiles(wxFileHistory& list, const std::vector<wxString>& files);
  static std::vector<wxString> filesOf(const wxFileHistory& list);
  void rememberRecent(wxFileHistory& list, const wxString& path);
  // Takes `path` off `list`; returns what to tell the user about it ("" when
  // it was not on the list).
  wxString forgetRecent(wxFileHistory& list, const wxString& path);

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

  // Copies `info` into the value labels of the info panel.
  void showInfo(const corvane::MemoryInfoMap& info);
  // The value labels of the info panel with the MemoryInfo entries they show.
  std::vector<std::pair<const char16_t*, wxStaticText*>> infoValueLabels() const;
  // The value label that shows the MemoryInfo entry `key`, or nullptr.
  wxStaticText* infoValueLabel(const std::u16string& key) const;

  // Training-run mode: the four menus, Generate and Export off and the
  // Clear Text button turned into the Stop button; or all of it back.
  void setBusy(bool busy);
  void finishRun(const corvane::ui::TrainingReport& report);
  // The window as it is between runs: gauge hidden, robot at rest, menus
  // and buttons back, status "idle".
  void leaveTrainingMode();

  // What to do with a changed memory before `before` ("closing", ...)
  // would lose it; Discard when nothing would be lost.
  enum class UnsavedChoice { Save, Discard, Cancel };
  UnsavedChoice askAboutChanges(const wxString& before);
  // Asks as above and saves when the user wants that; whether the memory
  // may go now.
  bool mayReplaceMemory(const wxString& before);
  // Save Model...: the chooser, then the save; whether the memory was saved.
  bool saveModel();
  // Replaces the memory with its pruned model and shows it, or tells why
  // it could not and keeps it.
  void pruneMemory(std::int32_t minActivation);
  // Gives the growth chart the output area's text and background colours.
  void chartFollowsOutputStyle();
  // Writes `text` into the output area as one indented paragraph.
  void writeParagraph(const wxString& text);
  // The output area's colours (style_help_commands.cpp). Setting one
  // remembers it and restyles the growth chart.
  wxColour outputTextColour() const;
  void setOutputTextColour(const wxColour& colour);
  // The colour later text is written in, without recolouring what is there.
  void writeInOutputTextColour(const wxColour& colour);
  void setOutputBackground(const wxColour& colour);
  // Clears the output area and writes its text back under the default style.
  void rewriteOutputAsPlainText();
  // Gives all text in the output area `colour`, keeping its paragraphs.
  void paintOutputText(const wxColour& colour);

  // ---- Where words came from (origins_view.cpp) ----
  // The index of the loaded corpus, built at first need and kept until the
  // corpus changes; nullptr without a corpus or when it cannot be built.
  const corvane::CorpusIndex* corpusIndex();
  // The corpus changed: the index and every copied run measured go.
  void forgetCorpusIndex();
  void showOrigins(bool shown);
  // Colours the output area's text by context order from origins_.spans[
  // firstSpan] on, or all of it plain when the view is off, and the legend
  // to match the background.
  void paintOrigins(std::size_t firstSpan = 0);
  // The pointer rests at `position` of the output area: the passage there,
  // or else the one the selection lies in, shows its copied run.
  void showCopiedRunAt(long position);
  // Shows in lblCopiedRun the copied run of `passage` and marks its tokens
  // in the output area; nullptr takes the mark away and keeps the label.
  void showCopiedRunOf(corvane::ui::ShownPassage* passage);
  // The passage the selection starts in, or nullptr.
  corvane::ui::ShownPassage* selectedPassage();
  // Marks `range` of the output area as the copied run pointed at, taking
  // the mark off the one marked before; nothing only takes it off.
  void markCopiedRun(std::optional<corvane::ui::TextRange> range);
  // Gives the characters of `range` the mark's background, or takes it.
  void styleMark(const corvane::ui::TextRange& range, bool marked);
  // Generate's message when no text kept to Max. Copied Run.
  void tellCopyLimitUnmet(const corvane::GeneratedText& result);
  // Generate's word when a limit is set and no corpus can check it.
  void tellLimitUnchecked();

  // Sets statusText_, shows it in lblStatus and repaints at once.
  void showStatus(const std::string& status);
  // The gauge hidden and the status "idle": how the window looks once a
  // long action is over, which it shows before telling how the action went.
  void showIdle();
  // What lblStatus reads; the one place that writes it. Generate's
  // animation shows texts there that statusText_ does not hold.
  void setStatusLabel(const wxString& text);
  // Shows or hides the gauge by giving it `height` pixels.
  void setGaugeHeight(int height);
  // Shows `percent` in the gauge, repainting only when it changed.
  void showProgress(int percent);
  // Repaints what changed without handling any user input.
  void repaintNow();

  wxColour restingButtonColour_;
  // The memory and settings the window works on. Declared before the
  // worker, which trains it until the worker is gone.
  corvane::ModelSession session_;
  // The short status word: "idle", "training...", "loading...",
  // "saving...", "finalizing...".
  std::string statusText_ = "idle";
  // Unseeded: each session writes other text. Declared before the robot,
  // which draws from it.
  corvane::RandomSources random_;
  corvane::ui::TrainingWorker worker_{*this};
  std::unique_ptr<corvane::ui::RobotAnimation> robot_;
  // Tests put a failing pruning in its place.
  Pruning pruning_ = &corvane::pruneModel;
  // A run that ends while the window closes, or while the user is asked
  // whether it may close, ends without its closing message: the box would
  // outlive the window.
  bool runEndsQuietly_ = false;
  bool askingToClose_ = false;
  wxString rememberedStatePath_;
  std::map<std::string, wxString> lastFolders_;  // by FileRequest::name
  corvane::ui::OutputColours outputColours_;
  // The forms Generate used for words typed otherwise, shown as the status
  // once the animation ends.
  wxString formsTaken_;
  std::unique_ptr<corvane::CorpusIndex> corpusIndex_;
  bool corpusIndexFailed_ = false;  // told once, until the corpus changes
  corvane::ui::TextOrigins origins_;
  bool originsShown_ = false;
  // The copied run marked in the output area: a background the text's
  // characters carry only while it is pointed at or selected.
  std::optional<corvane::ui::TextRange> markedRun_;
  // A limit on copied runs without a corpus to check it is told once, until
  // a corpus is loaded.
  bool toldLimitUnchecked_ = false;

  wxDECLARE_EVENT_TABLE();
};
