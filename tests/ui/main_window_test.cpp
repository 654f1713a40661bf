#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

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
  EXPECT_TRUE(frame->bmpRobot0->IsShown());
  for (wxStaticBitmap* hidden : {frame->bmpRobot1, frame->bmpRobot2, frame->bmpRobot3})
    EXPECT_FALSE(hidden->IsShown());

  EXPECT_TRUE(frame->richOutput->IsEmpty());
  EXPECT_TRUE(frame->txtTopic->IsEmpty());
  EXPECT_TRUE(frame->txtTarget->IsEmpty());
  EXPECT_FALSE(frame->timerAnimation.IsRunning());
  for (wxButton* button : {frame->btnGenerate, frame->btnClearText, frame->btnExport}) EXPECT_TRUE(button->IsEnabled());
  for (size_t menu = 0; menu < frame->menuBar->GetMenuCount(); ++menu) EXPECT_TRUE(frame->menuBar->IsEnabledTop(menu));
}

TEST_F(MainWindowTest, OpensCentredAndCannotShrinkBelowItsMinimumSize) {
  EXPECT_EQ(frame->GetTitle(), "Corvane-nlp");
  EXPECT_EQ(frame->GetSize(), wxSize(1280, 900));
  EXPECT_EQ(frame->GetMinSize(), wxSize(1280, 742));
  const wxRect screen = wxDisplay(frame).GetClientArea();
  ASSERT_GE(screen.width, 1280) << "run the tests on a screen larger than the window";
  EXPECT_NEAR(frame->GetPosition().x, screen.x + (screen.width - 1280) / 2, 1);
  EXPECT_NEAR(frame->GetPosition().y, screen.y + (screen.height - 900) / 2, 1);

  frame->SetSize(800, 500);
  EXPECT_GE(frame->GetSize().x, 1280);
  EXPECT_GE(frame->GetSize().y, 742);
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

TEST_F(MainWindowTest, TabMovesThroughTheControlsInVisualOrder) {
  // The output area above keeps Tab for itself as a text editor does.
  const std::vector<wxWindow*> expected = {frame->btnGenerate, frame->txtTopic, frame->txtTarget, frame->btnClearText,
                                           frame->btnExport};
  for (std::size_t k = 1; k < expected.size(); ++k)
    EXPECT_LT(expected[k - 1]->GetScreenPosition().x, expected[k]->GetScreenPosition().x) << "one row, left to right";
  frame->Raise();
  expected.front()->SetFocus();
  settle();
  // GTK may take a step to settle the first focus, so the windows Tab
  // visits are collected without repeats and must hold the row in order.
  std::vector<wxWindow*> visited;
  for (std::size_t step = 0; step < expected.size() + 2; ++step) {
    if (wxWindow* focus = wxWindow::FindFocus(); focus != nullptr && (visited.empty() || visited.back() != focus))
      visited.push_back(focus);
    if (wxWindow* focus = wxWindow::FindFocus()) focus->Navigate(wxNavigationKeyEvent::IsForward);
    settle();
  }
  ASSERT_GE(visited.size(), expected.size());
  EXPECT_EQ(std::vector<wxWindow*>(visited.begin(), visited.begin() + static_cast<long>(expected.size())), expected);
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

  for (wxStaticBitmap* picture : {frame->bmpRobot0, frame->bmpRobot1, frame->bmpRobot2, frame->bmpRobot3}) {
    ASSERT_TRUE(picture->GetBitmap().IsOk());
    EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(128, 128));
  }
  EXPECT_EQ(frame->bmpLogo->GetBitmap().GetSize(), wxSize(64, 64));
  EXPECT_FALSE(frame->GetIcons().IsEmpty());
}

TEST_F(AssetsTest, WindowWorksWithoutPictures) {
  openWindow();
  EXPECT_FALSE(frame->bmpRobot0->GetBitmap().IsOk());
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
