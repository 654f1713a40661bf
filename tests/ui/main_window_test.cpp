/*
 * Checks the main window as a whole: its first state, placement, layout, word fields, focus order,
 * menus and shortcuts, and the pictures it loads. The MainWindowTest cases work on the window and
 * memory that the shared fixture provides, while the AssetsTest cases build their own window
 * inside a temporary working directory, after any pictures have been drawn there. Keyboard checks
 * raise the window and wait for the focus before pressing keys, since both arrive through the
 * event loop. Layout checks compare sizes against the screen or against an earlier measurement, so
 * they hold on screens of different sizes.
 */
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

#include "ui/window/remembered_state.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, OpensWithTheEmptyMemoryShownAndOnlyTheFirstRobot) {
  const MemoryInfoMap info = memoryInfo(memory());
  // Both sides come from the same memory, so this proves only that the panel shows what memoryInfo
  // reports. The literal values below pin three of the entries themselves.
  for (const char16_t* key : kInfoKeys) EXPECT_EQ(view().info(key), ui::toWx(info.at(key))) << ui::toWx(key);
  EXPECT_EQ(view().info(u"data_load"), "0");
  EXPECT_EQ(view().info(u"mem_size"), "0 MB");
  EXPECT_EQ(view().info(u"model_name"), "unnamed");
  EXPECT_EQ(view().statusLabel(), "idle");

  EXPECT_EQ(view().gauge().GetSize(), wxSize(150, 0));
  EXPECT_EQ(view().gauge().GetValue(), 0);
  EXPECT_FALSE(view().gauge().IsShown()) << "GTK would draw a gauge of height 0";
  EXPECT_EQ(view().robotsShown(), std::vector<int>{0});

  EXPECT_TRUE(view().output().IsEmpty());
  EXPECT_TRUE(view().topicField().IsEmpty());
  EXPECT_TRUE(view().targetField().IsEmpty());
  EXPECT_FALSE(view().animating());
  for (const wxButton* button : {&view().generateButton(), &view().clearTextButton(), &view().exportButton()})
    EXPECT_TRUE(button->IsEnabled()) << button->GetLabel();
  for (size_t menu = 0; menu < view().menuBar().GetMenuCount(); ++menu)
    EXPECT_TRUE(view().menuBar().IsEnabledTop(menu)) << menu;
}

TEST_F(MainWindowTest, OpensCentredOnTheScreenAndFitsIt) {
  EXPECT_EQ(frame->GetTitle(), "Corvane-nlp");
  // The client area leaves out space taken by desktop panels, so it can be smaller than the screen
  // and need not start at 0, 0.
  const wxRect screen = wxDisplay(frame).GetClientArea();
  // 1280 x 900 where the screen has room.
  wxSize expected(1280, 900);
  // The order matters: the screen limits the size first, then the least size wins over the screen.
  // With a client area of 1366 x 768, 1280 x 900 becomes 1280 x 768, and grows again only if the
  // least size is larger.
  expected.DecTo(screen.GetSize());
  expected.IncTo(frame->GetMinSize());
  EXPECT_EQ(frame->GetSize(), expected);
  // Half of the spare room lies on each side: 1366 - 1280 leaves 86, so the window starts 43
  // pixels in. An odd remainder may be rounded either way, hence the tolerance of 1.
  EXPECT_NEAR(frame->GetPosition().x, screen.x + (screen.width - expected.x) / 2, 1);
  EXPECT_NEAR(frame->GetPosition().y, screen.y + (screen.height - expected.y) / 2, 1);
  EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << "the menu bar and every side are on the screen";
}

TEST_F(MainWindowTest, APlaceAndSizeKeptOnALargerScreenAreFittedToThisOne) {
  TempFolder folder;
  const wxString kept = toWxPath(folder.path() / "kept.conf");
  const wxRect screen = wxDisplay(frame).GetClientArea();
  ui::RememberedState state;
  // Starts about 100 pixels from the right edge and is twice as wide and high as the screen, so
  // neither the place nor the size can be used as kept.
  state.frame = wxRect(screen.GetRight() - 100, screen.y + 10, screen.width * 2, screen.height * 2);
  ASSERT_TRUE(ui::writeRememberedState(kept, state));
  // The file has to be written before this call, which takes the kept place and size from it and
  // applies them to the window that is already open.
  frame->rememberIn(kept);
  EXPECT_TRUE(screen.Contains(frame->GetScreenRect())) << frame->GetScreenRect().x << "," << frame->GetScreenRect().y;
}

// Run on a 1366 x 768 screen at 150 % text size and at twice the pixels
// too (tests/ui/CMakeLists.txt): the smallest window fits such a screen.
// The next words beside the output area too.
TEST_F(MainWindowTest, ShrinksToWhatItsPartsNeedWithNothingCutOff) {
  const wxRect screen = wxDisplay(frame).GetClientArea();
  // The widest figures of the info panel, as a large memory shows them.
  for (const char16_t* key : {u"data_load", u"total_node", u"total_cons", u"avg_ftop", u"avg_count", u"avg_thresh",
                              u"max_thresh"})
    view().infoLabel(key).SetLabel("143223456");
  view().infoLabel(u"mem_size").SetLabel("123456 MB");
  // Setting the labels directly gives the layout wide texts to measure without a long training
  // run.
  view().statusLabelControl().SetLabel("finalizing...");
  for (const bool nextWords : {false, true}) {
    SCOPED_TRACE(nextWords ? "with the next words" : "without the next words");
    // The menu item is a switch, so it is used in the second pass only and the first measures the
    // window without the next words.
    if (nextWords) toggle("Style", "Show Next Words");
    // Far below the least size, so the window is expected to stop at that size. GetMinSize is read
    // afresh in each pass because the next words may change it.
    frame->SetSize(100, 100);
    frame->Layout();
    EXPECT_EQ(frame->GetSize(), frame->GetMinSize());
    EXPECT_LE(frame->GetMinSize().x, screen.width);
    EXPECT_LE(frame->GetMinSize().y, screen.height);
    expectNothingClipped(frame);
  }
}

// A window manager that does not keep to the window's least size (or a
// screen smaller than it) can make the window smaller still: its parts keep
// their least sizes and are cut off at the edge, rather than squeezed below
// them, which GTK refuses with criticals about the output's scroll bar.
TEST_F(MainWindowTest, MadeSmallerThanItsLeastSizeItCutsItsPartsOffRatherThanSqueezeThem) {
  frame->SetSize(1, 1);
  frame->Layout();
  settle();
  // Asking for 1 x 1 leaves the window at its least size; these two sizes are the reference for
  // what follows.
  const wxSize least = frame->GetSize(), output = view().output().GetSize();
  // Started only now, so that messages from building and first laying out the window are not
  // counted.
  StandardErrorCapture errors;
  // The X server takes the size as given: no window manager runs there.
  const std::string resize =
      "xdotool search --onlyvisible --pid " + std::to_string(::getpid()) + " . windowsize 700 400";
  // The resize goes through the X server because SetSize would be held at the least size. The
  // process id limits the search to windows of this test, and "." matches any window name. A
  // result other than 0, as when xdotool is not installed, ends the test here.
  ASSERT_EQ(std::system(resize.c_str()), 0) << resize;
  // The window is laid out as it learns its new size; without a window
  // manager GTK may give it its least size back later.
  ASSERT_TRUE(pumpUntil([&] { return frame->GetSize().x < least.x; }));
  // The output keeps its earlier size although the frame is now narrower, so it is cut off and not
  // squeezed.
  EXPECT_EQ(view().output().GetSize(), output);
  EXPECT_EQ(errors.text().find("CRITICAL"), std::string::npos);
}

TEST_F(MainWindowTest, ExtraRoomGoesFourFifthsLeftAndTenEleventhsToTheOutput) {
  // Above the minimum size, where no part is held at its own minimum.
  frame->SetSize(1400, 1050);
  frame->Layout();
  const wxSize left = view().mainPanel().GetSize(), side = view().sidePanel().GetSize();
  const wxSize output = view().output().GetSize(), controls = view().controlsPanel().GetSize();

  // Of 500 more pixels in width, 4/5 or 400 go to the left and 100 to the side panel. Of 220 more
  // in height, 10/11 or 200 go to the output and 20 to the controls. The tolerance of 1 covers
  // rounding in either layout.
  frame->SetSize(1400 + 500, 1050 + 220);
  frame->Layout();
  EXPECT_NEAR(view().mainPanel().GetSize().x - left.x, 400, 1);
  EXPECT_NEAR(view().sidePanel().GetSize().x - side.x, 100, 1);
  EXPECT_NEAR(view().output().GetSize().y - output.y, 200, 1);
  EXPECT_NEAR(view().controlsPanel().GetSize().y - controls.y, 20, 1);
}

// Characters arrive one at a time, as typed.
void type(wxTextCtrl* field, const wxString& text) {
  // Each character is an insertion of its own, so a full field turns away just the characters that
  // no longer fit.
  for (wxUniChar c : text) field->WriteText(wxString(c));
}

TEST_F(MainWindowTest, WordFieldsRefuseTheTwentyFifthCharacter) {
  for (wxTextCtrl* field : {&view().topicField(), &view().targetField()}) {
    // 23 times "w" and then "x" make 24 characters, which fit; "y" would be the twenty-fifth and
    // is refused, and so is "z".
    type(field, wxString('w', 23) + "xyz");
    EXPECT_EQ(field->GetValue(), wxString('w', 23) + "x");
  }
}

TEST_F(MainWindowTest, AFullLengthModelNameIsShownWholeInTheTooltip) {
  memory().rename(u"Twenty Character Nam");
  // Renaming changes the memory; the panel shows the new name after this refresh.
  view().refreshInfo();
  EXPECT_EQ(view().info(u"model_name"), "Twenty Character Nam");
  EXPECT_EQ(view().infoLabel(u"model_name").GetToolTipText(), "Twenty Character Nam");
}

// Labels take "&" as the mark of a mnemonic: "R&D" would show as "RD".
TEST_F(MainWindowTest, ANameWithAmpersandsIsShownAsTyped) {
  // Covers an ampersand inside a name, one alone, a doubled one and one at the end. In label
  // markup "&&" stands for a single "&", so an unescaped "a&&b&" would lose characters.
  for (const char16_t* name : {u"R&D", u"&", u"a&&b&"}) {
    memory().rename(name);
    view().refreshInfo();
    EXPECT_EQ(view().info(u"model_name"), ui::toWx(name));
    EXPECT_EQ(view().infoLabel(u"model_name").GetToolTipText(), ui::toWx(name));
  }
}

TEST_F(MainWindowTest, TheTopicFieldHasTheFocusAndTabVisitsEveryControlInVisualOrder) {
  // Listed from left to right as they should appear; the loop compares each control with its left
  // neighbour.
  const std::vector<wxWindow*> row = {&view().generateButton(), &view().topicField(), &view().targetField(),
                                      &view().clearTextButton(), &view().exportButton()};
  for (std::size_t k = 1; k < row.size(); ++k)
    EXPECT_LT(row[k - 1]->GetScreenPosition().x, row[k]->GetScreenPosition().x) << "one row, left to right";
  frame->Raise();
  // The topic field gets the focus without the test setting it, which is the first half of what
  // the test is named for.
  ASSERT_TRUE(pumpUntil([this] { return wxWindow::FindFocus() == &view().topicField(); }));
  // From the topic field along the row, up to the output area above it and
  // round again; Shift+Tab goes back.
  const std::vector<wxWindow*> expected = {&view().targetField(), &view().clearTextButton(), &view().exportButton(),
                                           &view().output(), &view().generateButton(), &view().topicField()};
  std::vector<wxWindow*> visited;
  auto tab = [&](int modifiers) {
    // The starting control is remembered because a key press takes effect later, in the event
    // loop: the wait ends as soon as the focus is somewhere else. If it never moves, the
    // expectation fails and the old control is returned.
    wxWindow* const from = wxWindow::FindFocus();
    press(WXK_TAB, modifiers);
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() != from; })) << "Tab moved the focus";
    return wxWindow::FindFocus();
  };
  for (std::size_t step = 0; step < expected.size(); ++step) visited.push_back(tab(wxMOD_NONE));
  EXPECT_EQ(visited, expected);
  // Six Tabs have led back to the topic field, so going backwards meets the generate button, the
  // output and then the export button.
  EXPECT_EQ(tab(wxMOD_SHIFT), &view().generateButton());
  EXPECT_EQ(tab(wxMOD_SHIFT), &view().output());
  EXPECT_EQ(tab(wxMOD_SHIFT), &view().exportButton());
  // The output is a text control that was passed in both directions, and such a control could take
  // Tab as input.
  EXPECT_TRUE(view().output().IsEmpty()) << "Tab wrote no tab character";
}

TEST_F(MainWindowTest, EnterInAWordFieldGeneratesWhileGenerateCanBePressed) {
  trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
  frame->Raise();
  for (wxTextCtrl* field : {&view().topicField(), &view().targetField()}) {
    SCOPED_TRACE(field->GetName().utf8_string());
    // Emptied for each field, so that text found afterwards was generated by Enter in this field.
    view().output().Clear();
    // The topic is filled in for both passes, even when Enter is pressed in the target field.
    view().topicField().ChangeValue("a");
    field->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == field; }));
    press(WXK_RETURN);
    EXPECT_TRUE(pumpUntil([this] { return !view().output().IsEmpty(); })) << "Enter generated";
  }
  view().output().Clear();
  view().generateButton().Disable();  // as during a training run
  // The focus is still in the target field, the last one of the loop.
  press(WXK_RETURN);
  // That nothing happened can be checked only once the key has been dealt with; without this wait
  // the checks below would pass too early.
  ASSERT_TRUE(keysHandled(&view().targetField()));
  EXPECT_TRUE(view().output().IsEmpty());
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
  // The empty string in the Style menu is the separator. The labels are compared without mnemonic
  // marks and accelerators, which have a test of their own.
  const std::vector<std::pair<wxString, std::vector<wxString>>> expected = {
      {"Data", {"Load Data...", "Clear Data"}},
      {"Memory", {"Train Model", "Load Model...", "Save Model...", "Clear Model", "Prune Model", "Settings...",
                  "Memory Make-up..."}},
      {"Style", {"Text Color...", "Background Color...", "", "Show Where Words Came From", "Show Next Words"}},
      {"Help", {"Help", "About"}}};
  ASSERT_EQ(view().menuBar().GetMenuCount(), expected.size());
  for (size_t position = 0; position < expected.size(); ++position) {
    EXPECT_EQ(view().menuBar().GetMenuLabelText(position), expected[position].first);
    std::vector<wxString> items;
    for (const wxMenuItem* item : view().menuBar().GetMenu(position)->GetMenuItems())
      items.push_back(item->GetItemLabelText());
    EXPECT_EQ(items, expected[position].second);
  }
}

TEST_F(MainWindowTest, MenusHaveMnemonicsAndTheCommonCommandsAccelerators) {
  for (size_t position = 0; position < view().menuBar().GetMenuCount(); ++position) {
    EXPECT_TRUE(view().menuBar().GetMenuLabel(position).Contains("&")) << view().menuBar().GetMenuLabel(position);
    // One set for each menu, as the same letter may serve in two different menus.
    std::set<wxUniChar> mnemonics;
    for (const wxMenuItem* item : view().menuBar().GetMenu(position)->GetMenuItems()) {
      // Separators have no label to check, and items with ids from kCorporaBaseId upwards belong
      // to the recent files rather than to the fixed commands.
      if (item->IsSeparator() || item->GetId() >= ui::RecentFiles::kCorporaBaseId) continue;
      const wxString label = item->GetItemLabel();
      ASSERT_TRUE(label.Contains("&")) << label;
      // Upper case makes "&s" and "&S" count as the same key; insert reports false in second when
      // the letter is already taken.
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
    // An unknown menu or item gives an id that FindItem cannot find, so the result is null and the
    // assertion names the item.
    const wxMenuItem* found = view().menuBar().FindItem(view().menuBar().FindMenuItem(menu, item));
    ASSERT_NE(found, nullptr) << item;
    // In a wxWidgets menu label the accelerator is the part after the tab.
    EXPECT_EQ(found->GetItemLabel().AfterFirst('\t'), keys) << item;
  }
}

TEST_F(MainWindowTest, CtrlQClosesTheWindowThroughTheQuestionAboutAnUnsavedMemory) {
  trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
  // Renamed in the settings: a change the window asks about.
  withModalDialog<dlgGenerate>("Memory", "Settings...", [](dlgGenerate& dialog) {
    dialog.txtModelName->ChangeValue("letters");
    click(dialog.btnOk);
  });
  ASSERT_TRUE(frame->memoryChanged());
  frame->Raise();
  view().topicField().SetFocus();
  ASSERT_TRUE(pumpUntil([this] { return wxWindow::FindFocus() == &view().topicField(); }));
  // Answers are used up in order: the first Ctrl+Q is cancelled and the second discards the
  // changes.
  prompts.answers = {"Cancel", "Discard"};
  // The weak reference turns null when the frame is deleted, so it can be tested without touching
  // a window that is gone.
  const wxWeakRef<wxWindow> window(frame);
  press('Q', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntil([this] { return prompts.asked.size() == 1; })) << "Ctrl+Q asks";
  EXPECT_NE(prompts.asked[0].text.Find("\"letters\" has changed"), wxNOT_FOUND) << prompts.asked[0].text;
  // The question is recorded while the key is still being handled, so the test waits for the end
  // of it before deciding that the window stayed.
  ASSERT_TRUE(keysHandled(&view().topicField()));
  ASSERT_TRUE(window && !wxPendingDelete.Member(frame)) << "Cancel keeps the window";
  press('Q', wxMOD_CONTROL);
  ASSERT_TRUE(pumpUntil([this] { return prompts.asked.size() == 2; }));
  // A closed frame may be deleted already or still be waiting in wxPendingDelete, and both count
  // as closed.
  EXPECT_TRUE(!window || wxPendingDelete.Member(frame)) << "Discard closes it";
  wxGetApp().deleteDestroyedWindows();
  // The frame no longer exists, so the pointer must not be used again, including by cleanup code.
  frame = nullptr;
}

// The window built in a working directory that holds the given pictures.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wxDirExists(wxString(CORVANE_DATA_DIR) + "/Assets"))
      GTEST_SKIP() << "an installed Assets folder would be found before the working directory";
    // Set only after the check that may skip the test. TearDown runs even then, and takes an empty
    // path to mean that the working directory was never changed.
    previousFolder = std::filesystem::current_path();
    std::filesystem::create_directories(folder.path() / "Assets");
    std::filesystem::current_path(folder.path());
  }
  void TearDown() override {
    // Destroy only queues a top-level window for deletion; the next call deletes it while the
    // prompts it was created with still exist.
    if (frame != nullptr) {
      frame->Destroy();
      wxGetApp().deleteDestroyedWindows();
    }
    // Has to happen before the members are destroyed, so that the process is not left standing in
    // the temporary folder when that goes away.
    if (!previousFolder.empty()) std::filesystem::current_path(previousFolder);
  }
  void drawPicture(const std::string& name, wxBitmapType type, int size) {
    // Image handlers are registered for the whole process, so they are added only if no earlier
    // test or window did so. wxImage takes ownership of them.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), 200, 120, 40);
    ASSERT_TRUE(image.SaveFile(toWxPath(folder.path() / "Assets" / name), type));
  }
  // Kept out of SetUp so that a test can draw its pictures first or leave the folder empty.
  void openWindow() {
    frame = createMainWindow(prompts);
    frame->Show();
  }
  // Dereferences the frame, so openWindow has to come first.
  WindowView view() const { return WindowView(*frame); }

  TempFolder folder;
  std::filesystem::path previousFolder;
  ScriptedPrompts prompts;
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
    const wxBitmap picture = view().robotPicture(k).GetBitmap();
    // Ends the test on an invalid bitmap, whose size cannot be asked for.
    ASSERT_TRUE(picture.IsOk()) << k;
    EXPECT_EQ(picture.GetSize(), wxSize(128, 128)) << k;
  }
  // The logo is 64 pixels wide and the robots 128, so a picture that was scaled or put in the
  // wrong place shows up by its size.
  EXPECT_EQ(view().logo().GetBitmap().GetSize(), wxSize(64, 64));
  EXPECT_FALSE(frame->GetIcons().IsEmpty());
}

TEST_F(AssetsTest, WindowWorksWithoutPictures) {
  openWindow();
  EXPECT_FALSE(view().robotPicture(0).GetBitmap().IsOk());
  EXPECT_TRUE(frame->GetIcons().IsEmpty());
  EXPECT_EQ(view().menuBar().GetMenuCount(), 4u);

  wxCommandEvent about(wxEVT_MENU, view().menuBar().FindMenuItem("Help", "About"));
  // The event carries the id of the About item and is processed before the call returns, so the
  // message can be checked on the next line.
  frame->ProcessWindowEvent(about);
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].caption, "About");
}

// Each window built without its pictures says so, once; one built before
// it in the same process is no reason to keep quiet.
TEST_F(AssetsTest, EachWindowWithoutPicturesSaysSoOnce) {
  // Two windows in one process: a notice remembered for the whole process would pass the first
  // round and fail the second.
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    // A new capture for each round, so the notice is counted for this window alone.
    StandardErrorCapture errors;
    openWindow();
    const std::string told = errors.text();
    const std::string missing = "pictures are missing";
    const std::size_t first = told.find(missing);
    EXPECT_NE(first, std::string::npos) << told;
    // Searches on from just after the first hit. If there was none, first + 1 wraps round to 0 and
    // the whole text is searched again, so only the check above fails.
    EXPECT_EQ(told.find(missing, first + 1), std::string::npos) << told;
    frame->Destroy();
    // Deletes the first window completely before the next one is built.
    wxGetApp().deleteDestroyedWindows();
    frame = nullptr;
  }
}

}  // namespace
}  // namespace corvane::testing
