// A memory trained or renamed in the window and not saved since: closing the
// window, Clear Model, Load Model... and a dropped memory file ask first.
#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>

#include "persistence/memory_file.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Scripts the answers to the window's questions and file choosers, runs commands that discard the
// session's memory, and checks what was asked and what became of the memory. The fixture first
// writes a small memory named "other" to disk; loading it is later recognised by that name. One
// test crosses a table of commands with a table of answers, with a new window and a newly trained
// memory for each pair. The other follows paths on which nothing unsaved is at stake and expects
// no question.
class UnsavedMemoryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    trainCorpus(lettersCorpus(u"x y z x y z x y"));
    memory().rename(u"other");
    ASSERT_EQ(saveMemory(memory(), otherFile.string()), 1);
    // The file was made with the window's own memory, so that is emptied again; otherwise a test
    // would start with the trained letters.
    resetEngine();
  }
  // A window of its own for each case: a case may close the one before.
  void freshWindow() {
    // Destroy() alone leaves the old frame pending, so the pending windows are freed before a new
    // one is made.
    frame->Destroy();
    wxGetApp().deleteDestroyedWindows();
    frame = createMainWindow(prompts);
    frame->Show();
    // Drops answers and records left by the case before. This also nulls the window pointer, hence
    // the next line.
    prompts = {};
    prompts.window = frame;
  }
  // Trains a small corpus with Train Model, as a user does.
  void trainInTheWindow() {
    memory().replaceCorpus(alternatingCorpus(10000, 3));
    choose("Memory", "Train Model");
    waitForRunEnd();
    // waitForRunEnd() searches this list for the closing message, so an old one would end a later
    // wait at once.
    prompts.told.clear();
    ASSERT_TRUE(frame->memoryChanged());
  }
  void expectNoQuestion(const char* when) {
    EXPECT_TRUE(prompts.asked.empty()) << when << ": " << (prompts.asked.empty() ? "" : prompts.asked[0].text);
    prompts.asked.clear();
  }

  TempFolder folder;
  // Both paths are built from the folder, so they must be declared after it.
  const std::filesystem::path otherFile = folder.path() / "other.mem";
  const std::filesystem::path savedFile = folder.path() / "saved.mem";
};

// What replaces the memory (or closes the window); returns whether it did.
struct Command {
  const char* name;
  std::function<bool(frameMain&, ScriptedPrompts&, const std::filesystem::path& other)> run;
};

const Command kCommands[] = {
    {"closing the window", [](frameMain& window, ScriptedPrompts&, const auto&) { return window.Close(); }},
    {"Clear Model",
     [](frameMain& window, ScriptedPrompts&, const auto&) {
       wxCommandEvent event(wxEVT_MENU, WindowView(window).menuBar().FindMenuItem("Memory", "Clear Model"));
       window.ProcessWindowEvent(event);
       return WindowView(window).session().memory().neurons.empty();
     }},
    {"Load Model...",
     [](frameMain& window, ScriptedPrompts& prompts, const auto& other) {
       // When the answer is Save, the queue already holds saved.mem; pushing in front makes it
       // other.mem, then saved.mem.
       prompts.paths.push_front(toWxPath(other));  // the load's chooser comes before the question
       wxCommandEvent event(wxEVT_MENU, WindowView(window).menuBar().FindMenuItem("Memory", "Load Model..."));
       window.ProcessWindowEvent(event);
       return WindowView(window).session().memory().name() == u"other";
     }},
    {"a dropped memory file",
     [](frameMain& window, ScriptedPrompts&, const auto& other) {
       window.dropFiles(wxArrayString(1, toWxPath(other)));
       return WindowView(window).session().memory().name() == u"other";
     }},
};

TEST_F(UnsavedMemoryTest, EachCommandThatWouldLoseATrainedMemoryAsksFirst) {
  struct Answer {
    const char* button;
    // Empty means no chooser may open, true picks saved.mem, and false cancels the chooser, which
    // must also stop the command.
    std::optional<bool> saveChosen;  // the Save chooser's answer, when it opens
    bool goesOn;
  };
  const Answer answers[] = {
      {"Cancel", std::nullopt, false}, {"Discard", std::nullopt, true}, {"Save", true, true}, {"Save", false, false}};
  for (const Command& command : kCommands)
    for (const Answer& answer : answers) {
      SCOPED_TRACE(std::string(command.name) + ", " + answer.button +
                   (answer.saveChosen == false ? " and the chooser cancelled" : ""));
      freshWindow();
      trainInTheWindow();
      const std::size_t trained = memory().neurons.size();
      // The folder lasts for the whole test, so a file saved under the previous command would
      // upset the existence check below.
      std::filesystem::remove(savedFile);
      prompts.answers.push_back(answer.button);
      if (answer.saveChosen)
        prompts.paths.push_back(*answer.saveChosen ? std::optional(toWxPath(savedFile)) : std::nullopt);

      EXPECT_EQ(command.run(*frame, prompts, otherFile), answer.goesOn);

      ASSERT_EQ(prompts.asked.size(), 1u);
      EXPECT_EQ(prompts.asked[0].caption, "Unsaved Memory");
      EXPECT_TRUE(prompts.asked[0].text.StartsWith(" The memory \"unnamed\" has changed since it was last saved."))
          << prompts.asked[0].text;
      EXPECT_EQ(prompts.asked[0].answers, (std::vector<wxString>{"Save", "Discard", "Cancel"}));
      EXPECT_TRUE(prompts.paths.empty()) << "every chooser expected was opened";
      // An empty optional does not equal true, so Cancel and Discard expect no file.
      EXPECT_EQ(std::filesystem::exists(savedFile), answer.saveChosen == true);
      if (!answer.goesOn) {
        EXPECT_EQ(memory().neurons.size(), trained) << "the memory stays";
        EXPECT_TRUE(frame->memoryChanged()) << "and still counts as unsaved";
      }
      if (std::filesystem::exists(savedFile)) {
        Memory current;
        // Sets the session's memory aside so the file loads into a fresh one, then swaps it back
        // after the comparison.
        std::swap(current, memory());
        ASSERT_EQ(loadMemory(memory(), savedFile.string()), 1);
        EXPECT_EQ(memory().neurons.size(), trained) << "the file holds the trained memory";
        std::swap(current, memory());
      }
    }
}

TEST_F(UnsavedMemoryTest, ANewSavedOrLoadedMemoryGoesWithoutAQuestion) {
  EXPECT_TRUE(frame->Close()) << "a new memory";
  expectNoQuestion("closing with a new memory");

  freshWindow();
  trainInTheWindow();
  prompts.paths.push_back(toWxPath(savedFile));
  choose("Memory", "Save Model...");
  EXPECT_FALSE(frame->memoryChanged());
  choose("Memory", "Clear Model");
  expectNoQuestion("clearing a saved memory");
  EXPECT_TRUE(memory().neurons.empty());

  // Generating, a link search too, changes nothing worth asking about.
  prompts.paths.push_back(toWxPath(otherFile));
  choose("Memory", "Load Model...");
  view().generate("x", "z");
  // Without any output, the check after closing would say nothing about generating.
  ASSERT_FALSE(view().output().IsEmpty()) << "a passage from x to z was written";
  EXPECT_TRUE(frame->Close());
  expectNoQuestion("closing a loaded memory after generating");
}

}  // namespace
}  // namespace corvane::testing
