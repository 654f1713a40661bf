// The window remembers its settings and its place and size across a
// restart: two windows in sequence on one configuration file in a
// temporary XDG_CONFIG_HOME.
#include <fstream>

#include <wx/checkbox.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/slider.h>

#include "ui/window/remembered_state.h"
#include "ui/dialogs/settings_dialog.h"
#include "settings_values.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Points XDG_CONFIG_HOME at a temporary folder for the length of a test, so that the configuration
// of the person running it is neither read nor changed. The first window remembers nothing until a
// test calls rememberIn; restart() does that for the windows after it.
class RememberedStateTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string at once, because the pointer from getenv may no longer hold after the
    // setenv below.
    if (previous != nullptr) previousConfigHome_ = previous;
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  }
  void TearDown() override {
    // The optional tells a variable that was not set from one set to an empty value, so each is
    // put back as it was.
    if (previousConfigHome_)
      setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    WindowTest::TearDown();
  }
  // Closes the window as the user does and opens the next one as the
  // program does at start, with a session of its own; `meanwhile` runs
  // between.
  void restart(const std::function<void()>& meanwhile = {}) {
    // The forced close cannot be refused. wxWidgets puts off deleting a closed frame, so the next
    // line does it here: the old window has to be gone before `meanwhile` changes the file and the
    // new window reads it.
    frame->Close(true);
    wxGetApp().deleteDestroyedWindows();
    if (meanwhile) meanwhile();
    frame = createMainWindow(prompts);
    frame->rememberIn(ui::rememberedStatePath());
    frame->Show();
    // The prompts still refer to the deleted window up to here.
    prompts.window = frame;
  }
  void changeSettingsWithOk(const Settings& changed) {
    withModalDialog<dlgGenerate>("Memory", "Settings...", [&](dlgGenerate& dialog) {
      // This fills the controls and nothing more; the click on OK is what applies them.
      dialog.putIntoControls(changed);
      click(dialog.btnOk);
    });
  }

  TempFolder folder;
  std::optional<std::string> previousConfigHome_;
};

TEST_F(RememberedStateTest, SettingsAndWindowSizeSurviveARestart) {
  frame->rememberIn(ui::rememberedStatePath());
  changeSettingsWithOk(changedSettings());
  frame->SetSize(wxSize(1400, 800));
  settle();
  // The size is read back once the window has settled and not taken as 1400 by 800, since the
  // window system may grant another one.
  const wxSize size = frame->GetSize();

  restart();
  settle();
  expectSameSettings(settings(), changedSettings());
  EXPECT_EQ(frame->GetSize(), size);
  EXPECT_EQ(ui::rememberedStatePath(), toWxPath(folder.path() / "corvane-nlp" / "corvane-nlp.conf"));
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(RememberedStateTest, ChosenColoursSurviveARestart) {
  frame->rememberIn(ui::rememberedStatePath());
  const wxColour themeBackground = view().output().GetBackgroundColour();
  // This first restart comes before any colour is chosen: the theme's background must not be
  // written down as if it were a choice.
  restart();
  EXPECT_EQ(view().output().GetBackgroundColour(), themeBackground) << "nothing chosen, nothing kept";

  // The answer to the next colour chooser, so it is set anew before each of the two commands.
  prompts.colour = wxColour(40, 20, 90);
  choose("Style", "Background Color...");
  prompts.colour = wxColour(250, 240, 120);
  choose("Style", "Text Color...");
  restart();
  EXPECT_EQ(view().output().GetBackgroundColour(), wxColour(40, 20, 90));
  EXPECT_EQ(view().output().GetDefaultStyleEx().GetTextColour(), wxColour(250, 240, 120));
  // Text written after the restart shows that the colour reaches new text and not merely the
  // default style that was checked above.
  view().output().WriteText("generated");
  wxRichTextAttr written;
  view().output().GetStyle(0, written);
  EXPECT_EQ(written.GetTextColour(), wxColour(250, 240, 120));
}

TEST_F(RememberedStateTest, TheOriginViewSurvivesARestart) {
  frame->rememberIn(ui::rememberedStatePath());
  // Shown comes first, so the second round starts from a remembered "on" and proves that turning
  // the view off is remembered too.
  for (bool shown : {true, false}) {
    // Looked up in each round, because a restart builds a new window with a new menu bar.
    wxMenuItem* item = view().menuBar().FindItem(view().menuBar().FindMenuItem("Style", "Show Where Words Came From"));
    item->Check(shown);
    choose("Style", "Show Where Words Came From");
    restart();
    EXPECT_EQ(view().originsPanel().IsShown(), shown);
    EXPECT_EQ(view().menuBar().FindItem(view().menuBar().FindMenuItem("Style", "Show Where Words Came From"))->IsChecked(),
              shown);
  }
}

TEST_F(RememberedStateTest, MissingOrDamagedConfigurationStartsWithTheDefaults) {
  const std::filesystem::path file = folder.path() / "corvane-nlp" / "corvane-nlp.conf";
  // Writing the file does not create its folder, and no window may have made it yet.
  std::filesystem::create_directories(file.parent_path());
  // The second text is given with its length because it begins with a zero byte, which would
  // otherwise end it at once. The others have numbers out of range or unreadable, a file number
  // past the list of five, a key with no value and a folder name that no chooser has.
  const std::string damaged[] = {
      "",                                                   // missing
      std::string("\x00\xff[[[settings\n=\n\x01\x02", 14),  // not a configuration at all
      "[settings]\nthreshold=9999\nlength=-5\nmax_search=abc\nmax_copied_run=-1\n[window]\nwidth=0\nheight=-3\nx=1\ny=1\n",
      "[recent_data]\nfile1=\nfile6=/x.txt\n[recent_memory]\nfile1\n[folders]\nload_data=\nunknown=/tmp\n"};
  for (const std::string& content : damaged) {
    SCOPED_TRACE(content);
    restart([&] {
      // Runs after the old window is gone, so nothing that window wrote is left. For the empty
      // text the removal is the whole step, which makes it the case of a missing file.
      std::filesystem::remove(file);
      if (!content.empty()) std::ofstream(file, std::ios::binary) << content;
    });
    // A bad value gives the default and not the nearest limit: length=-5 has to come back as 200,
    // not as 0.
    expectSameSettings(settings(), defaultSettings);
    EXPECT_EQ(frame->GetSize(), wxSize(1280, 900));
    EXPECT_EQ(view().recentCorpora().size(), 0u);
    EXPECT_EQ(view().recentMemories().size(), 0u);
    prompts.paths.push_back(std::nullopt);
    choose("Data", "Load Data...");
    EXPECT_EQ(prompts.pathRequests.back().folder, wxString());
    prompts.told.clear();
    EXPECT_TRUE(prompts.told.empty());
  }
}

TEST_F(RememberedStateTest, RecentFilesAndChooserFoldersAreKeptAtOnceAndSurviveARestart) {
  frame->rememberIn(ui::rememberedStatePath());
  const std::filesystem::path corpora = folder.path() / "corpora", models = folder.path() / "models";
  for (const auto& made : {corpora, models}) std::filesystem::create_directories(made);
  // A copy in a folder of its own, so that the folder remembered for Load Data... differs from the
  // one for Save Model...
  std::filesystem::copy_file(samplePath(), corpora / "genesis.txt");
  prompts.paths.push_back(toWxPath(corpora / "genesis.txt"));
  choose("Data", "Load Data...");
  trainCorpus(lettersCorpus(u"a b c a b d"));
  prompts.paths.push_back(toWxPath(models / "letters.mem"));
  choose("Memory", "Save Model...");

  // Kept as they change, not only when the window closes.
  const ui::RememberedState kept = ui::readRememberedState(ui::rememberedStatePath());
  EXPECT_EQ(kept.recentCorpora, std::vector<wxString>{toWxPath(corpora / "genesis.txt")});
  EXPECT_EQ(kept.recentMemories, std::vector<wxString>{toWxPath(models / "letters.mem")});

  restart();
  ASSERT_EQ(view().recentCorpora().size(), 1u);
  EXPECT_EQ(view().recentCorpora()[0], toWxPath(corpora / "genesis.txt"));
  ASSERT_EQ(view().recentMemories().size(), 1u);
  EXPECT_EQ(view().recentMemories()[0], toWxPath(models / "letters.mem"));
  EXPECT_EQ(view().menu("Data").GetMenuItemCount(), 4u) << "two items, a separator and the recent file";

  // The new session starts without a trained memory, and Save Model... needs one.
  trainCorpus(lettersCorpus(u"a b c a b d"));
  // Load Model... was not used: each chooser has a folder of its own.
  const std::pair<const char*, wxString> choosers[] = {
      {"Load Data...", toWxPath(corpora)}, {"Load Model...", wxString()}, {"Save Model...", toWxPath(models)}};
  for (const auto& [item, expected] : choosers) {
    // No file is chosen, so the loop reads the folder of each chooser without changing the recent
    // files.
    prompts.paths.push_back(std::nullopt);
    // `item` is a plain character pointer; the std::string makes this a comparison of the text and
    // not of addresses.
    choose(item == std::string("Load Data...") ? "Data" : "Memory", item);
    EXPECT_EQ(prompts.pathRequests.back().folder, expected) << item;
  }
}

}  // namespace
}  // namespace corvane::testing
