#include <set>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "ui/remembered_state.h"
#include "ui/settings_dialog.h"
#include "ui/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, OpensWithTheEmptyMemoryShownAndOnlyTheFirstRobot) {
  const MemoryInfoMap info = memoryInfo();
  const std::pair<wxStaticText*, const char16_t*> rows[] = {
      {frame->lblWords, u"data_load"},         {frame->lblNeurons, u"total_node"},
      {frame->lblConnections, u"total_cons"},  {frame->lblAvgConnection, u"avg_ftop"},
      {frame->lblAvgActivation, u"avg_count"}, {frame->lblAvgOrder, u"avg_thresh"},
      {frame->lblMaxOrder, u"max_thresh"},     {frame->lblSizeOnRam, u"mem_size"}};
  for (const auto& [label, key] : rows) EXPECT_EQ(label->GetLabel(), ui::toWx(info.at(key)));
  EXPECT_EQ(frame->lblWords->GetLabel(), "0");
  EXPECT_EQ(frame->lblSizeOnRam->GetLabel(), "0 MB");
  EXPECT_EQ(frame->lblModel->GetLabel(), "unnamed");
  EXPECT_EQ(frame->lblStatus->GetLabel(), "idle");

  EXPECT_EQ(frame->gaugeProgress->GetSize(), wxSize(150, 0));
  EXPECT_EQ(frame->gaugeProgress->GetValue(), 0);
  EXPECT_FALSE(frame->gaugeProgress->IsShown()) << "GTK would draw a gauge of height 0";
  EXPECT_EQ(view().robotsShown(), std::vector<int>{0});

  EXPECT_TRUE(frame->richOutput->IsEmpty());
  EXPECT_TRUE(frame->txtTopic->IsEmpty());
  EXPECT_TRUE(frame->txtTarget->IsEmpty());
  EXPECT_FALSE(view().animating());
  for (wxButton* button : {frame->btnGenerate, frame->btnClearText, frame->btnExport}) EXPECT_TRUE(button->IsEnabled());
  for (size_t menu = 0; menu < frame->menuBar->GetMenuCount(); ++menu) EXPECT_TRUE(frame->menuBar->IsEnabledTop(menu));
}

TEST_F(MainWindowTest, OpensCentredOnTheScreenAndFitsIt) {
  EXPECT_EQ(frame->GetTitle(), "Corvane-nlp");
  const wxRect screen = wxDisplay(frame).GetClientArea();
  // 1280 x 900 where the screen has room.
  wxSize expected(1280, 900);
  expected.DecTo(screen.GetSize());
  expected.IncTo(frame->GetMinSize());
  EXPECT_EQ(frame->GetSize(), expected);
  EXPECT_NEAR(frame->GetPosition().x, screen.x + (screen.width - expected.x) / 2, 1);
  EXPECT_NEAR(frame->GetPosition().y, screen.y + (screen.height - expected.y) / 2, 1);
  EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << "the menu bar and every side are on the screen";
}

TEST_F(MainWindowTest, APlaceAndSizeKeptOnALargerScreenAreFittedToThisOne) {
  TempFolder folder;
  const wxString kept = toWxPath(folder.path() / "kept.conf");
  const wxRect screen = wxDisplay(frame).GetClientArea();
  ui::RememberedState state;
  state.frame = wxRect(screen.GetRight() - 100, screen.y + 10, screen.width * 2, screen.height * 2);
  ASSERT_TRUE(ui::writeRememberedState(kept, state));
  frame->rememberIn(kept);
  EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << frame->GetScreenRect().x << "," << frame->GetScreenRect().y;
}

// Run on a 1366 x 768 screen at 150 % text size and at twice the pixels
// too (tests/ui/CMakeLists.txt): the smallest window fits such a screen.
TEST_F(MainWindowTest, ShrinksToWhatItsPartsNeedWithNothingCutOff) {
  const wxRect screen = wxDisplay(frame).GetClientArea();
  frame->SetSize(100, 100);
  frame->Layout();
  EXPECT_EQ(frame->GetSize(), frame->GetMinSize());
  EXPECT_LE(frame->GetMinSize().x, screen.width);
  EXPECT_LE(frame->GetMinSize().y, screen.height);
  // The widest figures of the info panel, as a large memory shows them.
  for (wxStaticText* value : {frame->lblWords, frame->lblNeurons, frame->lblConnections, frame->lblAvgConnection,
                              frame->lblAvgActivation, frame->lblAvgOrder, frame->lblMaxOrder})
    value->SetLabel("143223456");
  frame->lblSizeOnRam->SetLabel("123456 MB");
  frame->lblStatus->SetLabel("finalizing...");
  expectNothingClipped(frame);
}

TEST_F(MainWindowTest, ExtraRoomGoesFourFifthsLeftAndTenEleventhsToTheOutput) {
  // Above the minimum size, where no part is held at its own minimum.
  frame->SetSize(1400, 1050);
  frame->Layout();
  const wxSize left = frame->panelMain->GetSize(), side = frame->panelSide->GetSize();
  const wxSize output = frame->richOutput->GetSize(), controls = frame->panelControls->GetSize();

  frame->SetSize(1400 + 500, 1050 + 220);
  frame->Layout();
  EXPECT_NEAR(frame->panelMain->GetSize().x - left.x, 400, 1);
  EXPECT_NEAR(frame->panelSide->GetSize().x - side.x, 100, 1);
  EXPECT_NEAR(frame->richOutput->GetSize().y - output.y, 200, 1);
  EXPECT_NEAR(frame->panelControls->GetSize().y - controls.y, 20, 1);
}

// Characters arrive one at a time, as typed.
void type(wxTextCtrl* field, const wxString& text) {
  for (wxUniChar c : text) field->WriteText(wxString(c));
}

TEST_F(MainWindowTest, WordFieldsRefuseTheTwentyFifthCharacter) {
  for (wxTextCtrl* field : {frame->txtTopic, frame->txtTarget}) {
    type(field, wxString('w', 23) + "xyz");
    EXPECT_EQ(field->GetValue(), wxString('w', 23) + "x");
  }
}

TEST_F(MainWindowTest, AFullLengthModelNameIsShownWholeInTheTooltip) {
  memory.name = u"Twenty Character Nam";
  refreshStatistics();
  frame->RefreshInfo();
  EXPECT_EQ(frame->lblModel->GetLabel(), "Twenty Character Nam");
  EXPECT_EQ(frame->lblModel->GetToolTipText(), "Twenty Character Nam");
}

TEST_F(MainWindowTest, TheTopicFieldHasTheFocusAndTabVisitsEveryControlInVisualOrder) {
  const std::vector<wxWindow*> row = {frame->btnGenerate, frame->txtTopic, frame->txtTarget, frame->btnClearText,
                                      frame->btnExport};
  for (std::size_t k = 1; k < row.size(); ++k)
    EXPECT_LT(row[k - 1]->GetScreenPosition().x, row[k]->GetScreenPosition().x) << "one row, left to right";
  frame->Raise();
  ASSERT_TRUE(pumpUntil([this] { return wxWindow::FindFocus() == frame->txtTopic; }));
  // From the topic field along the row, up to the output area above it and
  // round again; Shift+Tab goes back.
  const std::vector<wxWindow*> expected = {frame->txtTarget, frame->btnClearText, frame->btnExport,
                                           frame->richOutput, frame->btnGenerate, frame->txtTopic};
  std::vector<wxWindow*> visited;
  auto tab = [&](int modifiers) {
    wxWindow* const from = wxWindow::FindFocus();
    press(WXK_TAB, modifiers);
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() != from; })) << "Tab moved the focus";
    return wxWindow::FindFocus();
  };
  for (std::size_t step = 0; step < expected.size(); ++step) visited.push_back(tab(wxMOD_NONE));
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(tab(wxMOD_SHIFT), frame->btnGenerate);
  EXPECT_EQ(tab(wxMOD_SHIFT), frame->richOutput);
  EXPECT_EQ(tab(wxMOD_SHIFT), frame->btnExport);
  EXPECT_TRUE(frame->richOutput->IsEmpty()) << "Tab wrote no tab character";
}

TEST_F(MainWindowTest, EnterInAWordFieldGeneratesWhileGenerateCanBePressed) {
  trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
  frame->Raise();
  for (wxTextCtrl* field : {frame->txtTopic, frame->txtTarget}) {
    SCOPED_TRACE(field->GetName().utf8_string());
    frame->richOutput->Clear();
    frame->txtTopic->ChangeValue("a");
    field->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == field; }));
    press(WXK_RETURN);
    EXPECT_TRUE(pumpUntil([this] { return !frame->richOutput->IsEmpty(); })) << "Enter generated";
  }
  frame->richOutput->Clear();
  frame->btnGenerate->Disable();  // as during a training run
  press(WXK_RETURN);
  ASSERT_TRUE(keysHandled(frame->txtTarget));
  EXPECT_TRUE(frame->richOutput->IsEmpty());
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
  const std::vector<std::pair<wxString, std::vector<wxString>>> expected = {
      {"Data", {"Load Data...", "Clear Data"}},
      {"Memory", {"Train Model", "Load Model...", "Save Model...", "Clear Model", "Prune Model", "Settings...",
                  "Memory Make-up..."}},
      {"Style", {"Text Color...", "Background Color..."}},
      {"Help", {"Help", "About"}}};
  ASSERT_EQ(frame->menuBar->GetMenuCount(), expected.size());
  for (size_t position = 0; position < expected.size(); ++position) {
    EXPECT_EQ(frame->menuBar->GetMenuLabelText(position), expected[position].first);
    std::vector<wxString> items;
    for (const wxMenuItem* item : frame->menuBar->GetMenu(position)->GetMenuItems()) items.push_back(item->GetItemLabelText());
    EXPECT_EQ(items, expected[position].second);
  }
  const std::pair<wxMenu*, size_t> members[] = {
      {frame->menuData, 0}, {frame->menuMemory, 1}, {frame->menuStyle, 2}, {frame->menuHelp, 3}};
  for (const auto& [menu, position] : members) EXPECT_EQ(menu, frame->menuBar->GetMenu(position));
}

TEST_F(MainWindowTest, MenusHaveMnemonicsAndTheCommonCommandsAccelerators) {
  for (size_t position = 0; position < frame->menuBar->GetMenuCount(); ++position) {
    EXPECT_TRUE(frame->menuBar->GetMenuLabel(position).Contains("&")) << frame->menuBar->GetMenuLabel(position);
    std::set<wxUniChar> mnemonics;
    for (const wxMenuItem* item : frame->menuBar->GetMenu(position)->GetMenuItems()) {
      if (item->IsSeparator() || item->GetId() >= frame->kRecentCorporaId) continue;
      const wxString label = item->GetItemLabel();
      ASSERT_TRUE(label.Contains("&")) << label;
      EXPECT_TRUE(mnemonics.insert(wxToupper(label.AfterFirst('&')[0])).second) << "a mnemonic used twice: " << label;
    }
  }
  const struct {
    const char* menu;
    const char* item;
    const char* keys;
  } accelerators[] = {{"Data", "Load Data...", "Ctrl+O"},   {"Memory", "Load Model...", "Ctrl+Shift+O"},
                      {"Memory", "Save Model...", "Ctrl+S"}, {"Memory", "Train Model", "Ctrl+T"},
                      {"Help", "Help", "F1"}};
  for (const auto& [menu, item, keys] : accelerators) {
    const wxMenuItem* found = frame->menuBar->FindItem(frame->menuBar->FindMenuItem(menu, item));
    ASSERT_NE(found, nullptr) << item;
    EXPECT_EQ(found->GetItemLabel().AfterFirst('\t'), keys) << item;
  }
}

TEST_F(MainWindowTest, CtrlQClosesTheWindowThroughTheQuestionAboutAnUnsavedMemory) {
  trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
  // Renamed in the settings: a change the window asks about.
  wxTheApp->CallAfter([] {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<dlgGenerate*>(window); dialog != nullptr && dialog->IsModal()) {
        dialog->txtModelName->ChangeValue("letters");
        click(dialog->btnOk);
      }
  });
  choose("Memory", "Settings...");
  ASSERT_TRUE(frame->memoryChanged());
  frame->Raise();
  frame->txtTopic->SetFocus();
  ASSERT_TRUE(pumpUntil([this] { return wxWindow::FindFocus() == frame->txtTopic; }));
  prompts.answers = {"Cancel", "Discard"};
  const wxWeakRef<wxWindow> window(frame);
  press('Q', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntil([this] { return prompts.asked.size() == 1; })) << "Ctrl+Q asks";
  EXPECT_NE(prompts.asked[0].text.Find("\"letters\" has changed"), wxNOT_FOUND) << prompts.asked[0].text;
  ASSERT_TRUE(keysHandled(frame->txtTopic));
  ASSERT_TRUE(window && !wxPendingDelete.Member(frame)) << "Cancel keeps the window";
  press('Q', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntil([this] { return prompts.asked.size() == 2; }));
  EXPECT_TRUE(!window || wxPendingDelete.Member(frame)) << "Discard closes it";
  wxGetApp().deleteDestroyedWindows();
  frame = nullptr;
}

// The window built in a working directory that holds the given pictures.
class AssetsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (wxDirExists(wxString(CORVANE_DATA_DIR) + "/Assets"))
      GTEST_SKIP() << "an installed Assets folder would be found before the working directory";
    previousFolder = std::filesystem::current_path();
    std::filesystem::create_directories(folder.path() / "Assets");
    std::filesystem::current_path(folder.path());
  }
  void TearDown() override {
    if (frame != nullptr) {
      frame->Destroy();
      wxGetApp().deleteDestroyedWindows();
    }
    if (!previousFolder.empty()) std::filesystem::current_path(previousFolder);
    EngineTest::TearDown();
  }
  void drawPicture(const std::string& name, wxBitmapType type, int size) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), 200, 120, 40);
    ASSERT_TRUE(image.SaveFile(toWxPath(folder.path() / "Assets" / name), type));
  }
  void openWindow() {
    frame = createMainWindow();
    frame->Show();
  }

  TempFolder folder;
  std::filesystem::path previousFolder;
  frameMain* frame = nullptr;
};

TEST_F(AssetsTest, PicturesAndIconComeFromTheAssetsFolder) {
  for (const char* name : {"quorrel_simple_robot0.png", "quorrel_simple_robot1.png", "quorrel_simple_robot2.png",
                           "quorrel_simple_robot3.png"})
    drawPicture(name, wxBITMAP_TYPE_PNG, 128);
  drawPicture("corvane_logo_small.png", wxBITMAP_TYPE_PNG, 64);
  drawPicture("corvaneico.ico", wxBITMAP_TYPE_ICO, 32);
  openWindow();

  for (int k = 0; k < ui::RobotAnimation::kPictures; ++k) {
    const wxBitmap picture = WindowView(*frame).robotPicture(k).GetBitmap();
    ASSERT_TRUE(picture.IsOk()) << k;
    EXPECT_EQ(picture.GetSize(), wxSize(128, 128)) << k;
  }
  EXPECT_EQ(frame->bmpLogo->GetBitmap().GetSize(), wxSize(64, 64));
  EXPECT_FALSE(frame->GetIcons().IsEmpty());
}

TEST_F(AssetsTest, WindowWorksWithoutPictures) {
  openWindow();
  EXPECT_FALSE(WindowView(*frame).robotPicture(0).GetBitmap().IsOk());
  EXPECT_TRUE(frame->GetIcons().IsEmpty());
  EXPECT_EQ(frame->menuBar->GetMenuCount(), 4u);

  ScriptedPrompts prompts;
  ui::ScopedPrompts scoped(prompts);
  wxCommandEvent about(wxEVT_MENU, frame->menuBar->FindMenuItem("Help", "About"));
  frame->ProcessWindowEvent(about);
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "About");
}

}  // namespace
}  // namespace corvane::testing
