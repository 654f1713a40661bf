// Clear Data, Load Model..., Save Model... and Clear Model (Prune Model in
// prune_dialog_test.cpp), and the window as every long command's message
// finds it.
#include <fstream>
#include <functional>
#include <iterator>
#include <new>

#include "persistence/memory_file.h"
#include "ui/dialogs/prune_dialog.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Queues the path a file dialog will answer with and then chooses the command, as the dialog is
// answered during the command. Recorded messages pile up in prompts.told, so a test clears them
// before each command whose message it checks.
class MemoryCommandsTest : public WindowTest {
 protected:
  // Trains on ten letters and names the model "letters", then measures how long its file is by
  // saving it once and removing that file. The name is set before the trial save so that the size
  // belongs to the very model the tests save later.
  void trainSmallModel() {
    trainCorpus(lettersCorpus(u"a b c a b d a b c e"));
    memory().rename(u"letters");
    view().refreshInfo();
    const std::filesystem::path sized = folder.path() / "sized.mem";
    // Calls the saving function directly, past the menu, so no dialog answer is needed; 1 is the
    // result expected of a successful save. A failed assertion leaves this helper but not the test
    // that called it.
    ASSERT_EQ(saveMemory(memory(), sized.string()), 1);
    saveSize = fileBytes(sized).size();
    std::filesystem::remove(sized);
  }
  void saveAs(const std::optional<std::filesystem::path>& path) {
    // No path means that the user cancels the dialog.
    prompts.paths.push_back(path ? std::optional(toWxPath(*path)) : std::nullopt);
    choose("Memory", "Save Model...");
  }
  void loadFrom(const std::optional<std::filesystem::path>& path) {
    prompts.paths.push_back(path ? std::optional(toWxPath(*path)) : std::nullopt);
    choose("Memory", "Load Model...");
  }
  void expectOnlyMessage(const wxString& caption, const wxString& text) {
    // Guards told[0] below: with no message, or with several, the function ends here while the
    // calling test goes on.
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, caption);
    EXPECT_EQ(prompts.told[0].text, text);
  }

  TempFolder folder;
  std::size_t saveSize = 0;  // of the small model's file
};

TEST_F(MemoryCommandsTest, SavedModelLoadsBackAndSavesToTheSameBytes) {
  trainSmallModel();
  // Letters outside ASCII check that the path survives the way through the dialog's text and back
  // to the file system.
  const std::filesystem::path first = folder.path() / std::filesystem::u8path("m\u00e9moire \u2713.mem");
  saveAs(first);
  ASSERT_EQ(prompts.pathRequests.size(), 1u);
  EXPECT_EQ(prompts.pathRequests[0].message, "Save File~");
  EXPECT_EQ(prompts.pathRequests[0].wildcard, "Corvane Files (*.mem)|*.mem");
  EXPECT_TRUE(prompts.pathRequests[0].style & wxFD_OVERWRITE_PROMPT) << "saving asks before replacing a file";
  expectOnlyMessage("Memory is Saved to Disc!", " Memory Saving is Successful");
  EXPECT_EQ(prompts.told[0].statusLabel, "idle");
  EXPECT_EQ(view().statusLabel(), "idle");
  // Taken before the model is cleared, to be compared with the model that is loaded back.
  const std::size_t neurons = memory().neurons.size();

  prompts.told.clear();
  choose("Memory", "Clear Model");
  expectOnlyMessage("Memory is cleared", " Memory is now empty!");
  EXPECT_EQ(view().info(u"model_name"), "unnamed");
  EXPECT_TRUE(memory().neurons.empty());

  prompts.told.clear();
  loadFrom(first);
  expectOnlyMessage("Memory is loaded!", " You can now Generate text");
  EXPECT_EQ(prompts.told[0].statusLabel, "idle");
  EXPECT_EQ(prompts.pathRequests.back().message, "Open File~");
  EXPECT_EQ(memory().neurons.size(), neurons);
  EXPECT_EQ(view().info(u"model_name"), "letters");
  // The expected figure is worked out from the loaded memory, so this checks that the panel was
  // refreshed after the load.
  EXPECT_EQ(view().info(u"total_node"), ui::toWx(memoryInfo(memory()).at(u"total_node")));
  EXPECT_EQ(view().statusLabel(), "idle");

  const std::filesystem::path second = folder.path() / "second.mem";
  saveAs(second);
  // Equal bytes mean that the load lost nothing that a save writes, and that saving the same model
  // twice gives the same file.
  EXPECT_EQ(fileBytes(second), fileBytes(first));
}

// The gauge follows the load to its end and is gone before the message.
TEST_F(MemoryCommandsTest, LoadingMovesTheGaugeToTheEnd) {
  trainSmallModel();
  const std::filesystem::path saved = folder.path() / "m.mem";
  saveAs(saved);
  // Put back to 0 so that the 100 found at the end was reached by the load and not left over from
  // the save.
  view().gauge().SetValue(0);
  prompts.told.clear();
  loadFrom(saved);
  expectOnlyMessage("Memory is loaded!", " You can now Generate text");
  EXPECT_EQ(prompts.told[0].gaugeHeight, 0);
  EXPECT_EQ(view().gauge().GetValue(), 100);
}

TEST_F(MemoryCommandsTest, ANameWithoutExtensionIsSavedAsAMemFile) {
  trainSmallModel();
  // The word "previous" marks files that were there before; a file still holding it was not
  // overwritten.
  std::ofstream(folder.path() / "taken.mem") << "previous";
  std::ofstream(folder.path() / "plain") << "previous";
  // A null answer means that no question is expected, and a null written that no file is. So "m1"
  // becomes "m1.mem", "m2.bin" keeps its own extension, and "plain" is written as named because
  // that file exists. "taken" turns into "taken.mem", a name the chooser never saw, so the command
  // itself has to ask.
  const struct {
    const char* typed;
    const char* answer;  // to the question about replacing a file, if one is asked
    const char* written;
    const char* keptAsItWas;
  } cases[] = {
      {"m1", nullptr, "m1.mem", nullptr},
      {"m2.bin", nullptr, "m2.bin", nullptr},
      {"taken", "Cancel", nullptr, "taken.mem"},
      {"taken", "Replace", "taken.mem", nullptr},
      // The chooser asked before replacing a file chosen as it is named.
      {"plain", nullptr, "plain", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + (c.answer ? c.answer : ""));
    prompts.told.clear();
    prompts.asked.clear();
    // Queued only where a question is expected; an unused answer would be given to a later
    // question.
    if (c.answer) prompts.answers.push_back(c.answer);
    saveAs(folder.path() / c.typed);
    EXPECT_EQ(prompts.asked.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(prompts.asked[0].caption, "Replace File");
      EXPECT_EQ(prompts.asked[0].answers, (std::vector<wxString>{"Replace", "Cancel"}));
      EXPECT_TRUE(prompts.asked[0].text.Contains("\"taken.mem\" already exists")) << prompts.asked[0].text;
    }
    if (c.written) {
      EXPECT_EQ(fileBytes(folder.path() / c.written).size(), saveSize);
      expectOnlyMessage("Memory is Saved to Disc!", " Memory Saving is Successful");
      // The newest file comes first in the list, under the name it was written to and not the one
      // typed.
      EXPECT_EQ(view().recentMemories()[0], toWxPath(folder.path() / c.written));
    }
    if (c.keptAsItWas) {
      EXPECT_EQ(fileBytes(folder.path() / c.keptAsItWas), "previous");
      // Declining to replace the file ends the command without a message.
      EXPECT_TRUE(prompts.told.empty());
    }
  }
  // The bare names must not exist next to the files with the extension.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "m1"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "taken"));
}

TEST_F(MemoryCommandsTest, EmptyModelIsNotSavedAndNoDialogOpens) {
  for (bool oneNeuron : {false, true}) {
    resetEngine();
    // A single neuron marks the limit: such a model still counts as empty.
    if (oneNeuron) memory().addWordNeuron(u"a");
    prompts.told.clear();
    // The queued answer is there only in case a dialog opens. None should, so it is taken out
    // again by hand, and the empty list of requests proves that nobody asked.
    saveAs(std::nullopt);
    prompts.paths.clear();
    expectOnlyMessage("Message", "Model is Empty! Nothing to Save");
    EXPECT_TRUE(prompts.pathRequests.empty());
  }
}

TEST_F(MemoryCommandsTest, CancelledDialogsChangeNothingAndSayNothing) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  // Both dialogs are cancelled in turn, and no message may follow either of them.
  loadFrom(std::nullopt);
  saveAs(std::nullopt);
  EXPECT_TRUE(prompts.told.empty());
  EXPECT_EQ(memory().neurons.size(), neurons);
  EXPECT_EQ(view().statusLabel(), "idle");
}

TEST_F(MemoryCommandsTest, DamagedOrMissingFileIsToldAndTheModelStays) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  const std::filesystem::path damaged = folder.path() / "damaged.mem";
  // Plain text in place of a memory file, so the load has to fail on the content and not on
  // opening it.
  std::ofstream(damaged, std::ios::binary) << "not a memory file at all";
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {damaged, "is not a memory file: it does not start with a model name"},
      {folder.path() / "missing.mem", "missing.mem"}};
  // The model is trained once for both cases, since a failed load is expected to leave it as it
  // was.
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path.string());
    prompts.told.clear();
    loadFrom(path);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Message");
    EXPECT_NE(prompts.told[0].text.Find("could not be loaded"), wxNOT_FOUND) << prompts.told[0].text;
    // The file name is converted from UTF-8 explicitly, so the search does not depend on the
    // locale.
    EXPECT_NE(prompts.told[0].text.Find(wxString::FromUTF8(path.filename().string())), wxNOT_FOUND)
        << "the reason names the file";
    EXPECT_NE(prompts.told[0].text.Find(reason), wxNOT_FOUND) << prompts.told[0].text;
    EXPECT_EQ(prompts.told[0].gaugeHeight, 0) << "the gauge goes with the load";
    EXPECT_EQ(memory().neurons.size(), neurons);
    EXPECT_EQ(view().info(u"model_name"), "letters");
    EXPECT_EQ(view().statusLabel(), "idle");
  }
}

TEST_F(MemoryCommandsTest, FailedSaveIsToldAndKeepsThePreviousFile) {
  trainSmallModel();
  const std::filesystem::path previous = folder.path() / "previous.mem";
  saveAs(previous);
  const std::string previousBytes = fileBytes(previous);
  // The model now differs from the one in previous.mem, so writing it there by mistake would
  // change the bytes compared at the end.
  trainCorpus(lettersCorpus(u"x y z x y z x y"));

  // A folder in place of the file, and a folder that does not exist.
  const std::filesystem::path blocked = folder.path() / "blocked.mem";
  std::filesystem::create_directories(blocked);
  for (const std::filesystem::path& path : {blocked, folder.path() / "no such folder" / "m.mem"}) {
    SCOPED_TRACE(path.string());
    prompts.told.clear();
    saveAs(path);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Message");
    EXPECT_NE(prompts.told[0].text.Find("could not be saved"), wxNOT_FOUND) << prompts.told[0].text;
    EXPECT_EQ(view().statusLabel(), "idle");
  }
  EXPECT_EQ(fileBytes(previous), previousBytes);
  // The folder that stood in the way has not been replaced by a file.
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

TEST_F(MemoryCommandsTest, ClearDataEmptiesTheCorpusAndKeepsTheModel) {
  trainSmallModel();
  const std::size_t neurons = memory().neurons.size();
  view().refreshInfo();
  // Ten is the number of letters trained on: training leaves them in the corpus.
  ASSERT_EQ(view().info(u"data_load"), "10");
  choose("Data", "Clear Data");
  expectOnlyMessage("Data Cleared", "Data Buffer Cleared");
  EXPECT_TRUE(memory().corpus().empty());
  EXPECT_EQ(view().info(u"data_load"), "0");
  EXPECT_EQ(memory().neurons.size(), neurons);

  prompts.told.clear();
  // Training needs the corpus, so a refusal for too little text confirms that the data is really
  // gone although the neurons are still there.
  choose("Memory", "Train Model");
  expectOnlyMessage("Small Data Size", " Cannot train on small text! \n\n Your should load at least 10000 words");
}

TEST_F(MemoryCommandsTest, ClearModelKeepsTheCorpusAndCanBeRepeated) {
  trainSmallModel();
  // The second round clears a model that is already empty and has to give the same message.
  for (int time = 0; time < 2; ++time) {
    prompts.told.clear();
    choose("Memory", "Clear Model");
    expectOnlyMessage("Memory is cleared", " Memory is now empty!");
    EXPECT_TRUE(memory().neurons.empty());
    EXPECT_EQ(memory().name(), u"unnamed");
    // The ten tokens of the corpus are not part of the model and stay.
    EXPECT_EQ(view().info(u"data_load"), "10");
  }
}

// A long command tells how it went once it is over: while its box is up,
// the status says "idle", the gauge is gone and the cursor is not busy.
TEST_F(MemoryCommandsTest, EveryMessageAfterALongCommandFindsTheWindowIdle) {
  trainSmallModel();
  const std::filesystem::path saved = folder.path() / "saved.mem";
  saveAs(saved);
  const std::filesystem::path damaged = folder.path() / "damaged.mem";
  std::ofstream(damaged, std::ios::binary) << "not a memory file at all";
  const std::filesystem::path corpus = folder.path() / "corpus.txt";
  std::ofstream(corpus, std::ios::binary) << "a b c a b d a b c e\n";
  // A folder in place of a file: neither a memory nor an export can be written there.
  const std::filesystem::path blocked = folder.path() / "blocked";
  std::filesystem::create_directories(blocked);
  // The command opens a modal dialog, so the click is handed over to be made while the dialog is
  // open.
  const auto prune = [this] {
    withModalDialog<dlgPrune>("Memory", "Prune Model", [](dlgPrune& dialog) { click(dialog.btnPrune); });
  };
  const auto loadData = [this](const std::filesystem::path& path) {
    prompts.paths.push_back(toWxPath(path));
    choose("Data", "Load Data...");
  };
  const auto exportTo = [this](const std::filesystem::path& path) {
    // Gives the export something to write; the text of the first export is still there for the
    // second.
    view().output().WriteText("In the beginning");
    prompts.paths.push_back(toWxPath(path));
    view().clickExport();
  };
  // The cases run in this order on one window and build on each other: the prune leaves unsaved
  // changes, which the load after it asks about. The captions are the messages expected, in their
  // order.
  const struct {
    const char* command;
    std::function<void()> run;
    std::vector<wxString> captions;
  } cases[] = {
      {"Save Model...", [&] { saveAs(folder.path() / "new.mem"); }, {"Memory is Saved to Disc!"}},
      {"Save Model... refused", [&] { saveAs(blocked); }, {"Message"}},
      {"Load Model...", [&] { loadFrom(saved); }, {"Memory is loaded!"}},
      {"Load Model... refused", [&] { loadFrom(damaged); }, {"Message"}},
      {"Load Data...", [&] { loadData(corpus); }, {"Message"}},
      {"Load Data... refused", [&] { loadData(folder.path() / "missing.txt"); }, {"Message"}},
      {"Prune Model", prune, {"Memory is pruned"}},
      {"Load Model... saving the pruned memory first",
       [&] {
         prompts.answers.push_back("Save");
         // The order of the two paths matters: the first answers the dialog for the file to load,
         // the second the one for where to save the pruned memory. The save is carried out first,
         // so its message comes before that of the load.
         prompts.paths.push_back(toWxPath(saved));
         prompts.paths.push_back(toWxPath(folder.path() / "pruned.mem"));
         choose("Memory", "Load Model...");
       },
       {"Memory is Saved to Disc!", "Memory is loaded!"}},
      {"Prune Model refused",
       [&] {
         // Replaces the pruning by one that runs out of memory, to reach the failure message
         // without needing a huge model. It stays in place afterwards, which does no harm as only
         // exports follow.
         view().usePruning([](const Memory&, std::int32_t) -> Memory { throw std::bad_alloc(); });
         prune();
       },
       {"Message"}},
      {"Export", [&] { exportTo(folder.path() / "out.txt"); }, {"Message"}},
      {"Export refused", [&] { exportTo(blocked); }, {"Message"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    prompts.told.clear();
    c.run();
    std::vector<wxString> captions;
    for (const Told& told : prompts.told) {
      // These values were recorded as each box went up. Read after the command, they would be idle
      // even if the message had come too early.
      captions.push_back(told.caption);
      EXPECT_EQ(told.statusLabel.utf8_string(), "idle") << told.text;
      EXPECT_EQ(told.gaugeHeight, 0) << told.text;
      EXPECT_FALSE(told.busyCursor) << told.text;
    }
    EXPECT_EQ(captions, c.captions);
    // An answer left over means that a command skipped a question, and it would be given to the
    // next case.
    EXPECT_TRUE(prompts.answers.empty() && prompts.paths.empty()) << "every answer was asked for";
  }
}

}  // namespace
}  // namespace corvane::testing
