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
#include "ui/widgets/output_area.h"
#include "ui/widgets/platform_colours.h"
#include "ui/widgets/robot_animation.h"
#include "ui/widgets/wx_text.h"

namespace {

using corvane::ui::roleColour;
using corvane::ui::toWx;

const wxColour kSidePanelColour(35, 35, 50);
constexpr int kGaugeWidth = 150;
constexpr int kMaxWordLength = 24;
// Room for a legend, five count ticks and the token labels.
constexpr int kChartHeight = 190;

struct MenuEntry {
  int menu;  // top-level position
  const char* label;
  void (frameMain::*handler)(wxCommandEvent&);
};

// Titles and labels with their mnemonics (&) and accelerators (after the
// tab); the toolkit strips both wherever a label is compared.
const char* const kMenuTitles[] = {"&Data", "&Memory", "&Style", "&Help"};

const MenuEntry kMenuEntries[] = {
    {0, "&Load Data...\tCtrl+O", &frameMain::OnLoadData},
    {0, "&Clear Data", &frameMain::OnClearData},
    {1, "&Train Model\tCtrl+T", &frameMain::OnTrainModel},
    {1, "&Load Model...\tCtrl+Shift+O", &frameMain::OnLoadModel},
    {1, "&Save Model...\tCtrl+S", &frameMain::OnSaveModel},
    {1, "&Clear Model", &frameMain::OnClearModel},
    {1, "&Prune Model", &frameMain::OnPruneModel},
    {1, "S&ettings...", &frameMain::OnGenerateSettings},
    {1, "&Memory Make-up...", &frameMain::OnMemoryMakeup},
    {2, "&Text Color...", &frameMain::OnTextColor},
    {2, "&Background Color...", &frameMain::OnBackgroundColor},
    {3, "&Help\tF1", &frameMain::OnHelp},
    {3, "&About", &frameMain::OnAbout}};

// The widest texts the values of the info panel show: nine digits (a
// billion neurons take 40 GB) or a size in megabytes, and the status words.
// The value column keeps room for them, so that a value never grows past
// the panel.
const std::vector<const char*> kWidestFigures = {"000000000", "000000 MB"};
const std::vector<const char*> kStatusWords = {"finalizing...", "generating..."};

wxString infoEntry(const corvane::MemoryInfoMap& info, const char16_t* key) {
  auto found = info.find(key);
  return found == info.end() ? wxString() : toWx(found->second);
}

void registerImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
}

// A missing picture is not worth a dialog at start-up: the window works
// without it. Packagers and developers still learn about it, once, on stderr.
wxString assetPath(const wxString& fileName) {
  static bool reported = false;
  const std::vector<wxString> folders = corvane::ui::assetFolders();
  wxString path = corvane::ui::findAsset(fileName, folders);
  if (path.empty() && !reported) {
    reported = true;
    std::fprintf(stderr, "corvane-nlp: %s and maybe other pictures are missing (first folder tried: %s)\n",
                 fileName.utf8_str().data(), folders.front().utf8_str().data());
  }
  return path;
}

wxBitmap loadPicture(const wxString& fileName) {
  const wxString path = assetPath(fileName);
  return path.empty() ? wxBitmap() : wxBitmap(path, wxBITMAP_TYPE_PNG);
}

wxStaticText* caption(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->Wrap(-1);
  return label;
}

// A label of the info panel, which lies on the dark side panel.
wxStaticText* infoLabel(wxWindow* parent, const wxString& text, wxSystemColour role) {
  wxStaticText* label = caption(parent, text);
  label->SetForegroundColour(corvane::ui::readableOn(kSidePanelColour, roleColour(role)));
  return label;
}

// A value label of the info panel, as wide as the widest of `widest`.
wxStaticText* valueOfInfoPanel(wxWindow* parent, const std::vector<const char*>& widest) {
  wxStaticText* label = infoLabel(parent, wxEmptyString, wxSYS_COLOUR_MENU);
  int width = 0;
  for (const char* text : widest) width = std::max(width, label->GetTextExtent(text).x);
  label->SetMinSize(wxSize(width, -1));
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

wxBEGIN_EVENT_TABLE(frameMain, wxFrame)
  EVT_CLOSE(frameMain::OnClose)
wxEND_EVENT_TABLE()

frameMain::frameMain(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
  SetForegroundColour(roleColour(wxSYS_COLOUR_BACKGROUND));
  SetBackgroundColour(roleColour(wxSYS_COLOUR_WINDOW));
  registerImageHandlers();
  loadWindowIcon();

  buildMainPanel();
  buildSidePanel();
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->SetMinSize(wxSize(640, 360));
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->SetMinSize(wxSize(640, 360));
  columns->Add(panelMain, 4, wxEXPAND | wxALL, 5);
  columns->Add(panelSide, 1, wxEXPAND | wxALL, 0);
  frameSizer->Add(columns, 1, wxEXPAND, 5);
  SetSizer(frameSizer);
  Layout();

  buildMenuBar();
  fitOnScreen();
  Centre(wxBOTH);
  bindHandlers();
  followSession();
  bindKeys();
  // Tab visits the controls; the chart and the side panel take no input.
  for (wxWindow* passive : std::initializer_list<wxWindow*>{chartGrowth, panelSide, panelInfo})
    passive->SetCanFocus(false);
  exposeOutputText();
  acceptDroppedFiles();
  // The topic word is what a user types first; the output area would take
  // typing and Tab.
  txtTopic->SetFocus();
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

frameMain::~frameMain() {
  // The worker reports to this window until it ends.
  worker_.join();
}

void frameMain::loadWindowIcon() {
  const wxString path = assetPath("corvaneico.ico");
  if (!path.empty()) SetIcons(wxIconBundle(path, wxBITMAP_TYPE_ICO));
}

void frameMain::buildMainPanel() {
  panelMain = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  panelMain->SetBackgroundColour(roleColour(wxSYS_COLOUR_MENU));
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  richOutput = new OutputArea(panelMain, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxRE_MULTILINE | wxRE_CENTRE_CARET | wxTE_WORDWRAP);
  richOutput->SetForegroundColour(roleColour(wxSYS_COLOUR_BACKGROUND));
  richOutput->SetBackgroundColour(roleColour(wxSYS_COLOUR_WINDOW));
  // The face name is a file name that no system knows; font matching then
  // picks the platform's default face, which is what the window shows.
  richOutput->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                             "Assets/verdana.ttf"));
  sizer->Add(richOutput, 10, wxEXPAND | wxALL, 0);
  buildOriginsPanel();
  sizer->Add(panelOrigins, 0, wxEXPAND);

  chartGrowth = new GrowthChart(panelMain);
  chartGrowth->SetMinSize(wxSize(-1, kChartHeight));
  corvane::ui::setAccessibleName(chartGrowth, "Growth chart");
  chartFollowsOutputStyle();
  sizer->Add(chartGrowth, 0, wxEXPAND | wxTOP, 5);

  buildControlsPanel();
  sizer->Add(panelControls, 1, wxEXPAND | wxALL, 5);
  finishPanel(panelMain, sizer);
}

void frameMain::buildControlsPanel() {
  panelControls = new wxPanel(panelMain, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  panelControls->SetBackgroundColour(roleColour(wxSYS_COLOUR_MENU));
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto wordField = [this] {
    auto* field =
        new wxTextCtrl(panelControls, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1), wxTE_PROCESS_ENTER);
    field->SetMaxLength(kMaxWordLength);
    return field;
  };

  btnGenerate = new wxButton(panelControls, wxID_ANY, "Generate");
  // Narrow gaps keep the row within a small screen at a large text size.
  sizer->Add(btnGenerate, 0, wxALIGN_CENTER | wxALL, 5);
  sizer->Add(caption(panelControls, "Topic Word:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  txtTopic = wordField();
  corvane::ui::setAccessibleName(txtTopic, "Topic Word");
  sizer->Add(txtTopic, 0, wxALIGN_CENTER | wxALL, 5);
  sizer->Add(caption(panelControls, "Target Word:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
  txtTarget = wordField();
  corvane::ui::setAccessibleName(txtTarget, "Target Word");
  sizer->Add(txtTarget, 0, wxALIGN_CENTER | wxALL, 5);
  btnClearText = new wxButton(panelControls, wxID_ANY, "Clear Text");
  restingButtonColour_ = btnClearText->GetForegroundColour();
  sizer->Add(btnClearText, 0, wxALIGN_CENTER | wxLEFT, 10);
  btnExport = new wxButton(panelControls, wxID_ANY, "Export...");
  sizer->Add(btnExport, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 10);
  finishPanel(panelControls, sizer);
}

void frameMain::buildSidePanel() {
  panelSide = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  panelSide->SetBackgroundColour(kSidePanelColour);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;

  bmpLogo = new wxStaticBitmap(panelSide, wxID_ANY, loadPicture("corvane_logo_small.png"));
  corvane::ui::setAccessibleName(bmpLogo, "Corvane logo");
  column->Add(bmpLogo, 0, centred, 5);
  robot_ = std::make_unique<corvane::ui::RobotAnimation>(
      panelSide, column,
      std::array{loadPicture("quorrel_simple_robot0.png"), loadPicture("quorrel_simple_robot1.png"),
                 loadPicture("quorrel_simple_robot2.png"), loadPicture("quorrel_simple_robot3.png")},
      *this, random_.classic);
  gaugeProgress = new wxGauge(panelSide, wxID_ANY, 100, wxDefaultPosition, wxSize(kGaugeWidth, gaugeHeight),
                              wxGA_HORIZONTAL);
  gaugeProgress->SetValue(0);
  corvane::ui::setAccessibleName(gaugeProgress, "Training progress");
  gaugeProgress->Show(gaugeHeight > 0);
  column->Add(gaugeProgress, 0, centred | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 5);
  buildInfoPanel();
  column->Add(panelInfo, 0, wxEXPAND | wxALL, 5);

  sizer->Add(column, 1, wxEXPAND | wxALL, 10);
  finishPanel(panelSide, sizer);
}

void frameMain::buildInfoPanel() {
  panelInfo = new wxPanel(panelSide, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
  statusRow->Add(infoLabel(panelInfo, "Status:", wxSYS_COLOUR_INACTIVECAPTION), 0, wxTOP | wxRIGHT, 5);
  lblStatus = valueOfInfoPanel(panelInfo, kStatusWords);
  setStatusLabel(wxString::FromUTF8(statusText_));
  statusRow->Add(lblStatus, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  sizer->Add(statusRow, 0, wxEXPAND, 5);

  auto* rows = new wxBoxSizer(wxVERTICAL);
  // The values start in one column, after the widest caption.
  std::vector<wxStaticText*> captions;
  auto heading = [&](const wxString& text) {
    rows->Add(infoLabel(panelInfo, text, wxSYS_COLOUR_INACTIVECAPTION), 0, wxTOP | wxRIGHT, 15);
  };
  // Values are filled in by RefreshInfo() once the panel stands. The rows
  // are close together, so that the panel fits a small screen at a large
  // text size; a taller window spreads them out.
  auto row = [&](const wxString& text, int proportion) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    captions.push_back(infoLabel(panelInfo, text, wxSYS_COLOUR_MENU));
    line->Add(captions.back(), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    wxStaticText* valueLabel = valueOfInfoPanel(panelInfo, kWidestFigures);
    line->Add(valueLabel, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    rows->Add(line, proportion, wxEXPAND | wxTOP | wxBOTTOM, 2);
    return valueLabel;
  };
  heading("Data Load:");
  lblWords = row("Words:", 0);
  heading("Memory Info:");
  lblModel = row("Model:", 0);
  lblNeurons = row("Neurons:", 0);
  lblConnections = row("Connections:", 1);
  lblAvgConnection = row("Avg. Connection:", 1);
  lblAvgActivation = row("Avg. Activation:", 1);
  lblAvgOrder = row("Avg. Order:", 1);
  lblMaxOrder = row("Max. Order:", 1);
  lblSizeOnRam = row("Size on RAM:", 1);
  int captionWidth = 0;
  for (wxStaticText* caption : captions) captionWidth = std::max(captionWidth, caption->GetBestSize().x);
  for (wxStaticText* caption : captions) caption->SetMinSize(wxSize(captionWidth, -1));
  RefreshInfo();
  sizer->Add(rows, 1, wxEXPAND, 5);
  finishPanel(panelInfo, sizer);
}

void frameMain::buildMenuBar() {
  menuBar = new wxMenuBar(0);
  // The bar takes the text colour as its background; in a dark theme that is
  // light, and so is the highlight text.
  const wxColour barColour = roleColour(wxSYS_COLOUR_WINDOWTEXT);
  menuBar->SetForegroundColour(corvane::ui::readableOn(barColour, roleColour(wxSYS_COLOUR_HIGHLIGHTTEXT)));
  menuBar->SetBackgroundColour(barColour);
  wxMenu** menus[] = {&menuData, &menuMemory, &menuStyle, &menuHelp};
  for (wxMenu** menu : menus) *menu = new wxMenu();
  for (const MenuEntry& entry : kMenuEntries) (*menus[entry.menu])->Append(wxID_ANY, entry.label);
  for (int position = 0; position < 4; ++position) menuBar->Append(*menus[position], kMenuTitles[position]);
  menuStyle->AppendSeparator();
  itemShowOrigins = menuStyle->AppendCheckItem(wxID_ANY, "Show &Where Words Came From");
  recentCorpora.UseMenu(menuData);
  recentMemories.UseMenu(menuMemory);
  SetMenuBar(menuBar);
}

void frameMain::bindHandlers() {
  Bind(wxEVT_THREAD, &frameMain::OnThreadUpdate, this);
  Bind(wxEVT_TIMER, &frameMain::OnAnimationTimer, this, robot_->timer().GetId());
  btnGenerate->Bind(wxEVT_BUTTON, &frameMain::OnGenerate, this);
  btnClearText->Bind(wxEVT_BUTTON, &frameMain::OnClearText, this);
  btnExport->Bind(wxEVT_BUTTON, &frameMain::OnExport, this);
  for (const MenuEntry& entry : kMenuEntries)
    Bind(wxEVT_MENU, entry.handler, this, menuBar->GetMenu(entry.menu)->FindItem(entry.label));
  const int last = corvane::ui::kRecentFileCount - 1;
  Bind(wxEVT_MENU, &frameMain::OnShowOrigins, this, itemShowOrigins->GetId());
  bindOriginEvents();
  Bind(wxEVT_MENU, &frameMain::OnRecentCorpus, this, kRecentCorporaId, kRecentCorporaId + last);
  Bind(wxEVT_MENU, &frameMain::OnRecentMemory, this, kRecentMemoriesId, kRecentMemoriesId + last);
}

void frameMain::bindKeys() {
  // The output area would keep every Tab as a tab character, and keyboard
  // users could not leave it.
  richOutput->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown()) {
      event.Skip();
      return;
    }
    richOutput->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  });
  // Enter in a word field generates, while Generate can be pressed.
  for (wxTextCtrl* field : {txtTopic, txtTarget})
    field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& event) {
      if (btnGenerate->IsEnabled()) OnGenerate(event);
    });
  // Ctrl+Q closes the window as its close button does, asking about an
  // unsaved memory; unlike the menus it works during a run.
  wxAcceleratorEntry quit(wxACCEL_CTRL, 'Q', wxID_EXIT);
  SetAcceleratorTable(wxAcceleratorTable(1, &quit));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
}

void frameMain::exposeOutputText() {
  corvane::ui::setAccessibleName(richOutput, "Generated text");
  auto describe = [this](wxRichTextEvent& event) {
    corvane::ui::setAccessibleDescription(richOutput, richOutput->GetValue());
    event.Skip();
  };
  for (const auto& change :
       {wxEVT_RICHTEXT_CONTENT_INSERTED, wxEVT_RICHTEXT_CONTENT_DELETED, wxEVT_RICHTEXT_BUFFER_RESET})
    richOutput->Bind(change, describe);
}

void frameMain::chartFollowsOutputStyle() {
  chartGrowth->setColours(outputTextColour(), richOutput->GetBackgroundColour());
}

void frameMain::RefreshInfo() { showInfo(corvane::memoryInfo(memory())); }

void frameMain::followSession() {
  session_.listen([this](corvane::SessionChange change) {
    if (change == corvane::SessionChange::Corpus) forgetCorpusIndex();
    // A memory in training is the worker's: its reports show the figures.
    if (!worker_.busy()) RefreshInfo();
  });
}

std::vector<std::pair<const char16_t*, wxStaticText*>> frameMain::infoValueLabels() const {
  using namespace corvane::info_key;
  return {{kCorpusTokens, lblWords},        {kModelName, lblModel},
          {kNeurons, lblNeurons},           {kConnections, lblConnections},
          {kAverageConnections, lblAvgConnection}, {kAverageActivation, lblAvgActivation},
          {kAverageOrder, lblAvgOrder},     {kMaxOrder, lblMaxOrder},
          {kMegabytesOnRam, lblSizeOnRam}};
}

wxStaticText* frameMain::infoValueLabel(const std::u16string& key) const {
  for (const auto& [shown, label] : infoValueLabels())
    if (key == shown) return label;
  return nullptr;
}

void frameMain::showInfo(const corvane::MemoryInfoMap& info) {
  // A new label text costs GTK a size request; during training most stay.
  // The texts are shown as they are: an "&" in a name is no mnemonic.
  for (const auto& [key, label] : infoValueLabels()) {
    const wxString text = infoEntry(info, key);
    if (label->GetLabelText() != text) label->SetLabelText(text);
  }
  // A name of the full twenty characters is wider than the panel's value
  // column; the tooltip shows it whole.
  if (lblModel->GetToolTipText() != lblModel->GetLabelText()) lblModel->SetToolTip(lblModel->GetLabelText());
}

void frameMain::setBusy(bool busy) {
  // The items too: their shortcuts work while their menu is off.
  for (size_t menu = 0; menu < menuBar->GetMenuCount(); ++menu) {
    menuBar->EnableTop(menu, !busy);
    for (wxMenuItem* item : menuBar->GetMenu(menu)->GetMenuItems())
      if (!item->IsSeparator()) item->Enable(!busy);
  }
  btnGenerate->Enable(!busy);
  btnExport->Enable(!busy);
  btnClearText->SetLabel(busy ? "Stop Training" : "Clear Text");
  // Back to the theme's text colour rather than black, which a dark theme
  // would not show.
  btnClearText->SetForegroundColour(busy ? wxColour(200, 0, 0) : restingButtonColour_);
}

void frameMain::showStatus(const std::string& status) {
  statusText_ = status;
  setStatusLabel(wxString::FromUTF8(status));
  repaintNow();
}

void frameMain::showIdle() {
  setGaugeHeight(0);
  showStatus("idle");
}

void frameMain::setStatusLabel(const wxString& text) { lblStatus->SetLabelText(text); }

void frameMain::setGaugeHeight(int height) {
  gaugeHeight = height;
  // The minimum size keeps the height when a later layout pass (a resize of
  // the window) places the gauge again. GTK draws a gauge of height 0 at its
  // own minimum height, so a gauge of no height is hidden as well; its
  // sizer item keeps the room, and nothing else moves.
  gaugeProgress->SetMinSize(wxSize(kGaugeWidth, height));
  gaugeProgress->SetSize(wxSize(kGaugeWidth, height));
  gaugeProgress->Show(height > 0);
  panelSide->Layout();
}

void frameMain::showProgress(int percent) {
  if (gaugeProgress->GetValue() == percent) return;
  gaugeProgress->SetValue(percent);
  repaintNow();
}

void frameMain::repaintNow() {
  Update();
  // GTK places resized widgets (the gauge) only when its loop runs; letting
  // it run for drawing and layout events alone keeps user input queued.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
}

