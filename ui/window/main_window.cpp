// Construction of the main window, the info panel and the helpers every
// command uses to show status and progress.
#include "ui/window/main_window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "ui/widgets/accessible_name.h"
#include "ui/widgets/growth_chart.h"
#include "ui/install_paths.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/robot_animation.h"
#include "ui/widgets/wx_text.h"
#include "ui/widgets/next_words_panel.h"
#include "ui/window/info_panel.h"
#include "ui/window/style_help_commands.h"
#include "ui/window/writing_aid.h"

namespace {

using corvane::ui::roleColour;
using corvane::ui::toWx;

const wxColour kSidePanelColour(35, 35, 50);
constexpr int kGaugeWidth = 150;
constexpr int kShownGaugeHeight = 10;
constexpr int kMaxWordLength = 24;
// Room for a legend, five count ticks and the token labels.
constexpr int kChartHeight = 190;

// Titles and labels with their mnemonics (&) and accelerators (after the
// tab); the toolkit strips both wherever a label is compared.
const char* const kMenuTitles[] = {"&Data", "&Memory", "&Style", "&Help"};

// Every menu command and the part that carries it out.
struct MenuEntry {
  int menu;  // top-level position
  const char* label;
  void (*command)(frameMain&);
};

const MenuEntry kMenuEntries[] = {
    {0, "&Load Data...\tCtrl+O", [](frameMain& w) { w.memoryCommands().loadData(); }},
    {0, "&Clear Data", [](frameMain& w) { w.memoryCommands().clearData(); }},
    {1, "&Train Model\tCtrl+T", [](frameMain& w) { w.training().train(); }},
    {1, "&Load Model...\tCtrl+Shift+O", [](frameMain& w) { w.memoryCommands().loadModel(); }},
    {1, "&Save Model...\tCtrl+S", [](frameMain& w) { w.memoryCommands().saveModel(); }},
    {1, "&Clear Model", [](frameMain& w) { w.memoryCommands().clearModel(); }},
    {1, "&Prune Model", [](frameMain& w) { w.memoryCommands().pruneModel(); }},
    {1, "S&ettings...", [](frameMain& w) { w.memoryCommands().editSettings(); }},
    {1, "&Memory Make-up...", [](frameMain& w) { w.memoryCommands().showMakeup(); }},
    {2, "&Text Color...", [](frameMain& w) { w.outputView().chooseTextColour(); }},
    {2, "&Background Color...", [](frameMain& w) { w.outputView().chooseBackgroundColour(); }},
    {3, "&Help\tF1", [](frameMain& w) { corvane::ui::showHelp(w); }},
    {3, "&About", [](frameMain& w) { corvane::ui::showAbout(w); }}};

void registerImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
}

// The icon and the pictures the window shows.
const char* const kAssetFiles[] = {"corvaneico.ico",           "corvane_logo_small.png",    "quorrel_simple_robot0.png",
                                   "quorrel_simple_robot1.png", "quorrel_simple_robot2.png", "quorrel_simple_robot3.png"};

// A missing picture is not worth a dialog at start-up: the window works
// without it. Packagers and developers still learn about it on stderr, in
// one line for each window built without all of them.
void reportMissingAssets() {
  const std::vector<wxString> folders = corvane::ui::assetFolders();
  for (const char* fileName : kAssetFiles)
    if (corvane::ui::findAsset(fileName, folders).empty()) {
      std::fprintf(stderr, "corvane-nlp: %s and maybe other pictures are missing (first folder tried: %s)\n",
                   fileName, folders.front().utf8_str().data());
      return;
    }
}

wxString assetPath(const wxString& fileName) { return corvane::ui::findAsset(fileName, corvane::ui::assetFolders()); }

wxBitmap loadPicture(const wxString& fileName) {
  const wxString path = assetPath(fileName);
  return path.empty() ? wxBitmap() : wxBitmap(path, wxBITMAP_TYPE_PNG);
}

wxStaticText* caption(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->Wrap(-1);
  return label;
}

// The smallest size at which every item of `sizer` gets its own minimum.
// A box sizer's own minimum keeps its items' proportions as well, which
// would make the window far larger than its parts need: a row of buttons
// with proportion 1 beside an output area with 10 asks for 11 rows' height.
wxSize tightMinimum(wxSizer* sizer) {
  auto* box = dynamic_cast<wxBoxSizer*>(sizer);
  if (box == nullptr) return sizer->GetMinSize();
  const bool vertical = box->GetOrientation() == wxVERTICAL;
  wxSize total;
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (!item->IsShown() && !(item->GetFlag() & wxRESERVE_SPACE_EVEN_IF_HIDDEN)) continue;
    wxSize size;
    if (wxSizer* inner = item->GetSizer())
      size = tightMinimum(inner);
    else if (wxWindow* window = item->GetWindow(); window != nullptr && window->GetSizer() != nullptr)
      size = tightMinimum(window->GetSizer());
    else if (window != nullptr)
      size = window->GetEffectiveMinSize();
    else
      size = item->GetMinSize();
    const int border = item->GetBorder();
    const int flags = item->GetFlag();
    size.IncBy((flags & wxLEFT ? border : 0) + (flags & wxRIGHT ? border : 0),
               (flags & wxTOP ? border : 0) + (flags & wxBOTTOM ? border : 0));
    if (vertical)
      total = wxSize(std::max(total.x, size.x), total.y + size.y);
    else
      total = wxSize(total.x + size.x, std::max(total.y, size.y));
  }
  return total;
}

void finishPanel(wxPanel* panel, wxSizer* sizer) {
  panel->SetSizer(sizer);
  panel->Layout();
  sizer->Fit(panel);
}

}  // namespace

frameMain::frameMain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style, corvane::ui::Prompts& prompts)
    : wxFrame(parent, id, title, pos, size, style, "frame"), prompts_(prompts) {
  SetForegroundColour(roleColour(wxSYS_COLOUR_BACKGROUND));
  SetBackgroundColour(roleColour(wxSYS_COLOUR_WINDOW));
  registerImageHandlers();
  reportMissingAssets();
  loadWindowIcon();

  buildMainPanel();
  buildSidePanel();
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->SetMinSize(wxSize(640, 360));
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->SetMinSize(wxSize(640, 360));
  columns->Add(widgets_.mainPanel, 4, wxEXPAND | wxALL, 5);
  columns->Add(widgets_.sidePanel, 1, wxEXPAND | wxALL, 0);
  frameSizer->Add(columns, 1, wxEXPAND, 5);
  SetSizer(frameSizer);
  Layout();

  buildParts();
  buildMenuBar();
  fitOnScreen();
  Centre(wxBOTH);
  bindHandlers();
  followSession();
  refreshInfo();
  bindKeys();
  // Tab visits the controls; the chart and the side panel take no input.
  for (wxWindow* passive : std::initializer_list<wxWindow*>{widgets_.chart, widgets_.sidePanel, info_})
    passive->SetCanFocus(false);
  exposeOutputText();
  acceptDroppedFiles();
  // The topic word is what a user types first; the output area would take
  // typing and Tab.
  widgets_.topic->SetFocus();
}

void frameMain::buildParts() {
  corvane::ui::WindowShell& shell = *this;
  wxEvtHandler& reports = *this;
  training_ = std::make_unique<corvane::ui::TrainingController>(shell, session_, reports, *info_, *widgets_.chart,
                                                                *robot_, [this](bool running) { setBusy(running); });
  memoryCommands_ = std::make_unique<corvane::ui::MemoryCommands>(shell, session_, recent_, *widgets_.chart,
                                                                  [this] { return trainingRuns(); });
  generate_ = std::make_unique<corvane::ui::GenerateCommands>(
      shell, session_, random_,
      corvane::ui::GenerateParts{*output_, *robot_, recent_, *widgets_.topic, *widgets_.target});
}

void frameMain::fitOnScreen() {
  SetMinClientSize(tightMinimum(GetSizer()));
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wxSize size = GetSize();
  size.DecTo(screen.GetSize());
  size.IncTo(GetMinSize());
  const wxPoint place(std::clamp(GetPosition().x, screen.x, std::max(screen.x, screen.GetRight() + 1 - size.x)),
                      std::clamp(GetPosition().y, screen.y, std::max(screen.y, screen.GetBottom() + 1 - size.y)));
  SetSize(wxRect(place, size));
}

bool frameMain::Layout() {
  // A window manager that does not keep to the smallest size the window
  // asks for, or a screen smaller than it, can make the window smaller
  // still. The parts are then laid out at the smallest size and clipped:
  // squeezed below their own smallest sizes, GTK refuses them with
  // criticals ("gtk_box_gadget_distribute: assertion 'size >= 0' failed
  // in GtkScrollbar").
  wxSizer* sizer = GetSizer();
  if (sizer == nullptr) return wxFrame::Layout();
  wxSize size = GetClientSize();
  size.IncTo(GetMinClientSize());
  sizer->SetDimension(wxPoint(0, 0), size);
  return true;
}

// The training controller joins its worker, which reports to this window,
// before the window goes.
frameMain::~frameMain() = default;

void frameMain::loadWindowIcon() {
  const wxString path = assetPath("corvaneico.ico");
  if (!path.empty()) SetIcons(wxIconBundle(path, wxBITMAP_TYPE_ICO));
}

void frameMain::buildMainPanel() {
  auto* panel = widgets_.mainPanel =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  panel->SetBackgroundColour(roleColour(wxSYS_COLOUR_MENU));
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  corvane::ui::WindowShell& shell = *this;
  auto* outputRow = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(outputRow, 10, wxEXPAND);
  output_ = std::make_unique<corvane::ui::OutputView>(shell, session_, panel, outputRow, sizer,
                                                      [this] { partsFollowOutputStyle(); });
  widgets_.chart = new GrowthChart(panel);
  widgets_.chart->SetMinSize(wxSize(-1, kChartHeight));
  corvane::ui::setAccessibleName(widgets_.chart, "Growth chart");
  sizer->Add(widgets_.chart, 0, wxEXPAND | wxTOP, 5);

  buildControlsPanel();
  sizer->Add(widgets_.controlsPanel, 1, wxEXPAND | wxALL, 5);
  writingAid_ = std::make_unique<corvane::ui::WritingAid>(panel, outputRow, session_, *output_,
                                                          std::vector<wxTextCtrl*>{widgets_.topic, widgets_.target},
                                                          [this] { return trainingRuns(); });
  partsFollowOutputStyle();
  finishPanel(panel, sizer);
}

void frameMain::buildControlsPanel() {
  auto* panel = widgets_.controlsPanel =
      new wxPanel(widgets_.mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  panel->SetBackgroundColour(roleColour(wxSYS_COLOUR_MENU));
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto wordField = [panel](const wxString& name) {
    auto* field =
        new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1), wxTE_PROCESS_ENTER);
    field->SetMaxLength(kMaxWordLength);
    corvane::ui::setAccessibleName(field, name);
    return field;
  };

  widgets_.generate = new wxButton(panel, wxID_ANY, "Generate");
  // Narrow gaps keep the row within a small screen at a large text size.
  sizer->Add(widgets_.generate, 0, wxALIGN_CENTER | wxALL, 5);
  sizer->Add(caption(panel, "Topic Word:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  widgets_.topic = wordField("Topic Word");
  sizer->Add(widgets_.topic, 0, wxALIGN_CENTER | wxALL, 5);
  sizer->Add(caption(panel, "Target Word:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  widgets_.target = wordField("Target Word");
  sizer->Add(widgets_.target, 0, wxALIGN_CENTER | wxALL, 5);
  widgets_.clearText = new wxButton(panel, wxID_ANY, "Clear Text");
  restingButtonColour_ = widgets_.clearText->GetForegroundColour();
  sizer->Add(widgets_.clearText, 0, wxALIGN_CENTER | wxLEFT, 10);
  widgets_.exportText = new wxButton(panel, wxID_ANY, "Export...");
  sizer->Add(widgets_.exportText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 10);
  finishPanel(panel, sizer);
}

void frameMain::buildSidePanel() {
  auto* panel = widgets_.sidePanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  panel->SetBackgroundColour(kSidePanelColour);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;

  widgets_.logo = new wxStaticBitmap(panel, wxID_ANY, loadPicture("corvane_logo_small.png"));
  corvane::ui::setAccessibleName(widgets_.logo, "Corvane logo");
  column->Add(widgets_.logo, 0, centred, 5);
  robot_ = std::make_unique<corvane::ui::RobotAnimation>(
      panel, column,
      std::array{loadPicture("quorrel_simple_robot0.png"), loadPicture("quorrel_simple_robot1.png"),
                 loadPicture("quorrel_simple_robot2.png"), loadPicture("quorrel_simple_robot3.png")},
      *this, random_.classic);
  auto* gauge = widgets_.gauge =
      new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(kGaugeWidth, gaugeHeight_), wxGA_HORIZONTAL);
  gauge->SetValue(0);
  corvane::ui::setAccessibleName(gauge, "Training progress");
  gauge->Show(gaugeHeight_ > 0);
  column->Add(gauge, 0, centred | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
  info_ = new corvane::ui::InfoPanel(panel, kSidePanelColour);
  info_->showStatus(wxString::FromUTF8(statusText_));
  column->Add(info_, 0, wxEXPAND | wxALL, 5);

  sizer->Add(column, 1, wxEXPAND | wxALL, 10);
  finishPanel(panel, sizer);
}

void frameMain::buildMenuBar() {
  auto* bar = widgets_.menuBar = new wxMenuBar(0);
  // The bar takes the text colour as its background; in a dark theme that is
  // light, and so is the highlight text.
  const wxColour barColour = roleColour(wxSYS_COLOUR_WINDOWTEXT);
  bar->SetForegroundColour(corvane::ui::readableOn(barColour, roleColour(wxSYS_COLOUR_HIGHLIGHTTEXT)));
  bar->SetBackgroundColour(barColour);
  for (const char* title : kMenuTitles) {
    menus_.push_back(new wxMenu());
    bar->Append(menus_.back(), title);
  }
  for (const MenuEntry& entry : kMenuEntries) {
    const wxMenuItem* item = menus_[entry.menu]->Append(wxID_ANY, entry.label);
    Bind(wxEVT_MENU, [this, command = entry.command](wxCommandEvent&) { command(*this); }, item->GetId());
  }
  menus_[2]->AppendSeparator();
  widgets_.showOrigins = menus_[2]->AppendCheckItem(wxID_ANY, "Show &Where Words Came From");
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { toggleOrigins(); }, widgets_.showOrigins->GetId());
  widgets_.showNextWords = menus_[2]->AppendCheckItem(wxID_ANY, "Show &Next Words");
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { toggleNextWords(); }, widgets_.showNextWords->GetId());
  recent_.useMenus(*menus_[0], *menus_[1]);
  SetMenuBar(bar);
}

void frameMain::bindHandlers() {
  Bind(wxEVT_CLOSE_WINDOW, &frameMain::OnClose, this);
  Bind(wxEVT_THREAD, [this](wxThreadEvent& event) { training_->report(event); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { generate_->animationTick(); }, robot_->timer().GetId());
  widgets_.generate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { generate_->generate(); });
  widgets_.clearText->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clearTextOrStop(); });
  widgets_.exportText->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { generate_->exportText(); });
  using corvane::ui::RecentFiles;
  const int count = corvane::ui::kRecentFileCount;
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent& event) {
        const auto entry = recent_.entryOf(event.GetId());
        if (!entry) return;
        if (entry->first == corvane::ui::RecentList::Corpora)
          memoryCommands_->loadDataFrom(entry->second);
        else
          memoryCommands_->loadModelFrom(entry->second);
      },
      RecentFiles::kCorporaBaseId, RecentFiles::kMemoriesBaseId + count - 1);
}

void frameMain::bindKeys() {
  wxRichTextCtrl* output = &output_->control();
  // The output area would keep every Tab as a tab character, and keyboard
  // users could not leave it.
  output->Bind(wxEVT_KEY_DOWN, [output](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown()) {
      event.Skip();
      return;
    }
    output->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  });
  // Enter in a word field generates, while Generate can be pressed.
  for (wxTextCtrl* field : {widgets_.topic, widgets_.target})
    field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
      if (widgets_.generate->IsEnabled()) generate_->generate();
    });
  // Ctrl+Q closes the window as its close button does, asking about an
  // unsaved memory; unlike the menus it works during a run. Alt+1..Alt+9
  // insert the next words shown.
  std::vector<wxAcceleratorEntry> keys{wxAcceleratorEntry(wxACCEL_CTRL, 'Q', wxID_EXIT)};
  const int firstWordId = wxWindow::NewControlId(corvane::ui::NextWordsPanel::kMaxRows);
  for (std::size_t k = 0; k < corvane::ui::NextWordsPanel::kMaxRows; ++k) {
    const int id = firstWordId + static_cast<int>(k);
    keys.emplace_back(wxACCEL_ALT, '1' + static_cast<int>(k), id);
    Bind(wxEVT_MENU, [this, k](wxCommandEvent&) { writingAid_->choose(k); }, id);
  }
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
}

void frameMain::exposeOutputText() {
  wxRichTextCtrl* output = &output_->control();
  corvane::ui::setAccessibleName(output, "Generated text");
  auto describe = [output](wxRichTextEvent& event) {
    corvane::ui::setAccessibleDescription(output, output->GetValue());
    event.Skip();
  };
  for (const auto& change :
       {wxEVT_RICHTEXT_CONTENT_INSERTED, wxEVT_RICHTEXT_CONTENT_DELETED, wxEVT_RICHTEXT_BUFFER_RESET})
    output->Bind(change, describe);
}

void frameMain::partsFollowOutputStyle() {
  widgets_.chart->setColours(output_->textColour(), output_->backgroundColour());
  writingAid_->panel().setColours(output_->textColour(), output_->backgroundColour());
}

void frameMain::refreshInfo() { info_->show(corvane::memoryInfo(memory())); }

void frameMain::followSession() {
  session_.listen([this](corvane::SessionChange change) {
    if (change == corvane::SessionChange::Model) generate_->modelChanged();
    writingAid_->follow();
    if (change == corvane::SessionChange::Corpus) {
      output_->forgetCorpusIndex();
      // A limit without a corpus to check it is told again once a corpus
      // has come and gone.
      if (!memory().corpus().empty()) generate_->corpusLoaded();
    }
    // A memory in training is the worker's: its reports show the figures.
    if (!trainingRuns()) refreshInfo();
  });
}

void frameMain::setBusy(bool busy) {
  wxMenuBar* bar = widgets_.menuBar;
  // The items too: their shortcuts work while their menu is off.
  for (size_t menu = 0; menu < bar->GetMenuCount(); ++menu) {
    bar->EnableTop(menu, !busy);
    for (wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems())
      if (!item->IsSeparator()) item->Enable(!busy);
  }
  widgets_.generate->Enable(!busy);
  widgets_.exportText->Enable(!busy);
  widgets_.clearText->SetLabel(busy ? "Stop Training" : "Clear Text");
  // Back to the theme's text colour rather than black, which a dark theme
  // would not show.
  widgets_.clearText->SetForegroundColour(busy ? wxColour(200, 0, 0) : restingButtonColour_);
  writingAid_->follow();
}

void frameMain::clearTextOrStop() {
  if (trainingRuns())
    training_->stop();
  else
    output_->control().Clear();
}

void frameMain::OnClose(wxCloseEvent& event) {
  using Choice = corvane::ui::MemoryCommands::UnsavedChoice;
  // A run goes on while the user is asked, so that Cancel changes nothing.
  training_->setClosing(true);
  const Choice choice = event.CanVeto() ? memoryCommands_->askAboutChanges("closing") : Choice::Discard;
  training_->setClosing(false);
  if (choice == Choice::Cancel) {
    event.Veto();
    return;
  }
  training_->stopForClose();
  if (choice == Choice::Save && !memoryCommands_->saveModel()) {
    event.Veto();
    return;
  }
  saveRememberedState();
  Destroy();
}

void frameMain::showStatus(const std::string& status) {
  statusText_ = status;
  info_->showStatus(wxString::FromUTF8(status));
  repaintNow();
}

void frameMain::showStatusText(const wxString& text) { info_->showStatus(text); }

void frameMain::restoreStatus() { info_->showStatus(wxString::FromUTF8(statusText_)); }

void frameMain::showIdle() {
  setGaugeHeight(0);
  showStatus("idle");
}

void frameMain::setGaugeHeight(int height) {
  gaugeHeight_ = height;
  // The minimum size keeps the height when a later layout pass (a resize of
  // the window) places the gauge again. GTK draws a gauge of height 0 at its
  // own minimum height, so a gauge of no height is hidden as well; its
  // sizer item keeps the room, and nothing else moves.
  widgets_.gauge->SetMinSize(wxSize(kGaugeWidth, height));
  widgets_.gauge->SetSize(wxSize(kGaugeWidth, height));
  widgets_.gauge->Show(height > 0);
  widgets_.sidePanel->Layout();
}

void frameMain::showProgress(int percent) {
  const bool hidden = gaugeHeight_ == 0;
  if (hidden) setGaugeHeight(kShownGaugeHeight);
  if (!hidden && widgets_.gauge->GetValue() == percent) return;
  widgets_.gauge->SetValue(percent);
  repaintNow();
}

void frameMain::showRunProgress(int percent, const std::string& status) {
  widgets_.gauge->SetValue(percent);
  setGaugeHeight(kShownGaugeHeight);
  statusText_ = status;
  info_->showStatus(wxString::FromUTF8(status));
}

void frameMain::repaintNow() {
  Update();
  // GTK places resized widgets (the gauge) only when its loop runs; letting
  // it run for drawing and layout events alone keeps user input queued.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

void frameMain::toggleOrigins() {
  output_->showOrigins(widgets_.showOrigins->IsChecked());
  fitOnScreen();  // the window's least size changes with the panel
  saveRememberedState();
}

void frameMain::toggleNextWords() {
  writingAid_->show(widgets_.showNextWords->IsChecked());
  fitOnScreen();
  saveRememberedState();
}

bool frameMain::trainingRuns() const { return training_ != nullptr && training_->running(); }
