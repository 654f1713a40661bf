// The recent corpus and memory files at the foot of the Data and Memory
// menus, and the folder each file chooser opens in.
#include <fstream>

#include <wx/dnd.h>
#include <wx/menu.h>

#include "persistence/memory_file.h"
#include <wx/richtext/richtextctrl.h>

#include "window_fixture.h"

namespace corvane::testing {
namespace {

// A test fixture that works on real files in a folder of its own and reaches the window through
// its menu commands. A chooser gets its answer from prompts.paths, so a path is queued there
// before the command that asks for it.
class RecentFilesTest : public WindowTest {
 protected:
  // A corpus file of `tokens` words in `folder`.
  std::filesystem::path corpusFile(const std::string& name, int words = 20) {
    const std::filesystem::path path = folder.path() / name;
    std::ofstream out(path);
    // The words repeat from word0 to word6: 20 of them make two full rounds and then word0 to
    // word5. The stream closes when the function returns, so the file is complete before a test
    // loads it.
    for (int k = 0; k < words; ++k) out << "word" << k % 7 << ' ';
    return path;
  }
  std::filesystem::path memoryFile(const std::string& name) {
    const std::filesystem::path path = folder.path() / name;
    // Trains in the engine's own memory, writes that to the file and then resets the engine.
    // Whatever the memory held before the call is lost, so make the file before building state
    // that a test still needs.
    trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
    EXPECT_EQ(saveMemory(memory(), path.string()), 1);
    resetEngine();
    return path;
  }
  void loadThroughChooser(const char* menu, const char* item, const std::filesystem::path& path) {
    // The path has to be queued first, because the chooser is asked while the command runs.
    prompts.paths.push_back(toWxPath(path));
    choose(menu, item);
  }
  // The labels of `menu` below its own items ("" for a separator).
  std::vector<wxString> recentItems(wxMenu* menu, std::size_t ownItems) {
    std::vector<wxString> labels;
    const wxMenuItemList& items = menu->GetMenuItems();
    // Starts after the menu's own items, so a menu with no recent files gives an empty vector.
    // With two own items and one recent file the result is "" for the separator and then "1 name".
    for (std::size_t k = ownItems; k < items.size(); ++k) labels.push_back(items[k]->GetItemLabelText());
    return labels;
  }
  // Sends the command of recent entry `position` of `list`.
  void chooseRecent(ui::RecentList list, int position) {
    // Sends the command straight to the frame without opening the menu. Positions count from 0
    // while the labels count from 1, so position 0 is the entry labelled "1 ...".
    wxCommandEvent event(wxEVT_MENU, view().recentEntryId(list, position));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }

  TempFolder folder;
};

TEST_F(RecentFilesTest, LoadsAndSavesPutTheirFilesOnTopOfAListOfFive) {
  EXPECT_TRUE(recentItems(&view().menu("Data"), 2).empty()) << "no list, no separator";
  // Six loads are one more than the list holds: c1 falls off and c6, c5, c4, c3, c2 remain.
  for (int k = 1; k <= 6; ++k) loadThroughChooser("Data", "Load Data...", corpusFile("c" + std::to_string(k) + ".txt"));
  // Loading c3 again moves its entry to the top instead of adding a second one, which gives c3,
  // c6, c5, c4, c2.
  loadThroughChooser("Data", "Load Data...", folder.path() / "c3.txt");
  EXPECT_EQ(recentItems(&view().menu("Data"), 2),
            (std::vector<wxString>{"", "1 c3.txt", "2 c6.txt", "3 c5.txt", "4 c4.txt", "5 c2.txt"}));
  // The label shows the file name alone, but the list keeps the full path.
  EXPECT_EQ(view().recentCorpora().front(), toWxPath(folder.path() / "c3.txt"));

  const auto saved = folder.path() / "saved.mem";
  const auto loaded = memoryFile("loaded.mem");
  loadThroughChooser("Memory", "Load Model...", loaded);
  // The load before this refills the memory that memoryFile left reset, so there is something to
  // save. Being the later of the two, the save puts saved.mem above loaded.mem.
  loadThroughChooser("Memory", "Save Model...", saved);
  EXPECT_EQ(recentItems(&view().menu("Memory"), 7), (std::vector<wxString>{"", "1 saved.mem", "2 loaded.mem"}));
  EXPECT_EQ(view().recentCorpora().size(), 5u) << "the lists are separate";

  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  wxArrayString dropped(1, toWxPath(corpusFile("dropped.txt")));
  ASSERT_TRUE(target->OnDropFiles(10, 10, dropped));
  // Index 0 is the separator, so index 1 is the newest entry.
  EXPECT_EQ(recentItems(&view().menu("Data"), 2)[1], "1 dropped.txt") << "a dropped file loads as the menu loads it";
}

TEST_F(RecentFilesTest, ARecentEntryLoadsAsTheMenuWouldWithoutAChooser) {
  const auto corpus = corpusFile("corpus.txt", 30);
  const auto model = memoryFile("model.mem");
  // These first loads do two things: they give the sizes to compare with later, and they put both
  // files on the recent lists.
  view().loadDataFrom(toWxPath(corpus));
  const std::size_t tokens = memory().corpus().size();
  view().loadModelFrom(toWxPath(model));
  const std::size_t neurons = memory().neurons.size();
  // The lists belong to the window and outlive the engine reset. Clearing the messages as well
  // leaves just those of the two recent entries to compare below.
  resetEngine();
  prompts.told.clear();

  chooseRecent(ui::RecentList::Corpora, 0);
  chooseRecent(ui::RecentList::Memories, 0);
  EXPECT_EQ(memory().corpus().size(), tokens);
  // Without this, two loads that both left the corpus empty would pass as equal.
  EXPECT_GT(tokens, 0u);
  EXPECT_EQ(memory().neurons.size(), neurons);
  EXPECT_EQ(toldTexts(), (std::vector<wxString>{"Data Loaded Successfully!", " You can now Generate text"}));
  EXPECT_TRUE(prompts.pathRequests.empty());
}

TEST_F(RecentFilesTest, AnEntryThatNoLongerLoadsIsTakenOffWithAClearMessage) {
  struct Case {
    const char* name;
    bool isMemory;
    std::size_t ownItems;
  };
  const Case cases[] = {{"gone.txt", false, 2}, {"gone.mem", true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::RecentList list = c.isMemory ? ui::RecentList::Memories : ui::RecentList::Corpora;
    // Asks the view again at each call, because both the load and the failed choice change the
    // list.
    auto listed = [&] { return c.isMemory ? view().recentMemories() : view().recentCorpora(); };
    const auto path = c.isMemory ? memoryFile(c.name) : corpusFile(c.name, 30);
    if (c.isMemory) view().loadModelFrom(toWxPath(path));
    else view().loadDataFrom(toWxPath(path));
    ASSERT_EQ(listed().size(), 1u);
    // The engine is emptied before the failing load, so that the checks at the end of the round
    // show that it left nothing behind.
    resetEngine();
    // The file goes after it was listed, so entry 0 still names it when it is chosen.
    std::filesystem::remove(path);
    prompts.told.clear();

    chooseRecent(list, 0);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told[0].text.EndsWith("\n\n It is taken off the recent files.")) << prompts.told[0].text;
    EXPECT_NE(prompts.told[0].text.Find("No such file"), wxNOT_FOUND) << prompts.told[0].text;
    EXPECT_EQ(listed().size(), 0u);
    EXPECT_TRUE(recentItems(&view().menu(c.isMemory ? "Memory" : "Data"), c.ownItems).empty())
        << "the separator goes with the last entry";
    EXPECT_TRUE(memory().corpus().empty());
    EXPECT_TRUE(memory().neurons.empty());
  }
}

TEST_F(RecentFilesTest, EachChooserOpensInTheFolderItWasLastUsedIn) {
  struct Case {
    std::function<void()> open;
    // Serves as the name the chooser reports in its request and as the name of the folder its file
    // is chosen from.
    const char* name;
  };
  const Case cases[] = {
      {[&] { choose("Data", "Load Data..."); }, "load_data"},
      {[&] { choose("Memory", "Load Model..."); }, "load_model"},
      {[&] {
         // Trained right before the command, so that there is a memory to save in both rounds.
         trainCorpus(lettersCorpus(u"a b c a b d"));
         choose("Memory", "Save Model...");
       },
       "save_model"},
      {[&] {
         view().output().SetValue("text");
         view().clickExport();
       },
       "export"},
  };
  std::vector<std::filesystem::path> folders;
  for (const Case& c : cases) {
    folders.push_back(folder.path() / c.name);
    std::filesystem::create_directories(folders.back());
  }
  // In the first round no chooser has a folder yet, even though the ones before it were just used,
  // so a folder is not passed from one to another. In the second round each asks for its own. The
  // load folders hold no file.mem, so a folder is kept even when the file in it does not load.
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      SCOPED_TRACE(cases[k].name);
      prompts.pathRequests.clear();
      prompts.paths.push_back(toWxPath(folders[k] / "file.mem"));
      cases[k].open();
      ASSERT_EQ(prompts.pathRequests.size(), 1u);
      EXPECT_STREQ(prompts.pathRequests[0].name, cases[k].name);
      EXPECT_EQ(prompts.pathRequests[0].folder, round == 0 ? wxString() : toWxPath(folders[k]));
    }

  // folders[0] is the one Load Data... was last used in.
  std::filesystem::remove_all(folders[0]);
  prompts.pathRequests.clear();
  // An empty answer chooses no file; what matters here is the folder the chooser asked to open in.
  prompts.paths.push_back(std::nullopt);
  choose("Data", "Load Data...");
  EXPECT_EQ(prompts.pathRequests[0].folder, wxString()) << "a folder removed since is not asked for";
}

}  // namespace
}  // namespace corvane::testing
