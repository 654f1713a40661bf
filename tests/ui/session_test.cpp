// A whole session in the window, as a user works through it: load a corpus,
// train, generate, export, save, clear, load back, generate again.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>

#include "window_fixture.h"

namespace corvane::testing {
namespace {

// The session is a single test because each step works on what the step before it left. Steps that
// later ones depend on are checked with ASSERT, so a failure stops there.
class SessionTest : public WindowTest {
 protected:
  void answer(const std::filesystem::path& path) { prompts.paths.push_back(toWxPath(path)); }
  // Gives an empty text when nothing was told, so a missing message fails the comparison instead
  // of reading from an empty list.
  wxString lastTold() const { return prompts.told.empty() ? wxString() : prompts.told.back().text; }

  TempFolder folder;
};

TEST_F(SessionTest, LoadTrainSaveGenerateExportClearLoadGenerate) {
  // The accented letter takes a path outside ASCII through the load here and the save further
  // down.
  const std::filesystem::path corpus = folder.path() / std::filesystem::u8path("gen\u00e8se.txt");
  std::filesystem::copy_file(samplePath(), corpus);
  answer(corpus);
  choose("Data", "Load Data...");
  ASSERT_EQ(lastTold(), "Data Loaded Successfully!");

  choose("Memory", "Train Model");
  // Training goes on after the command returns, so the message and the memory are ready only once
  // the run has ended.
  waitForRunEnd();
  ASSERT_EQ(lastTold(), "Training Complete!");

  const std::filesystem::path saved = folder.path() / std::filesystem::u8path("gen\u00e8se.mem");
  answer(saved);
  choose("Memory", "Save Model...");
  ASSERT_EQ(lastTold(), " Memory Saving is Successful");

  // The window trains exactly what the command-line tool trains. (A link
  // search changes the memory's search fields, so this comes first.)
  const std::filesystem::path fromCli = folder.path() / "cli.mem";
  const std::string command =
      std::string(CORVANE_CLI_PATH) + " train --out '" + fromCli.string() + "' '" + samplePath() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Compared inside EXPECT_TRUE, so that a difference prints the message and not the bytes of both
  // files.
  EXPECT_TRUE(fileBytes(saved) == fileBytes(fromCli)) << "the saved memory differs from corvane-cli train's";

  view().generate("God", "");
  view().generate("God", "light");
  const wxString output = view().outputText();
  ASSERT_GT(output.length(), 100u);
  EXPECT_NE(output.Find("light"), wxNOT_FOUND);

  const std::filesystem::path exported = folder.path() / "export.txt";
  // Exported twice to one file: the second export adds to the first, and each ends with a newline.
  answer(exported);
  view().clickExport();
  answer(exported);
  view().clickExport();
  EXPECT_EQ(lastTold(), "Text Exported Successfully");
  const std::string once = output.utf8_string() + "\n";
  EXPECT_EQ(fileBytes(exported), once + once);

  const std::size_t neurons = memory().neurons.size();
  choose("Memory", "Clear Model");
  ASSERT_TRUE(memory().neurons.empty());
  answer(saved);
  choose("Memory", "Load Model...");
  ASSERT_EQ(lastTold(), " You can now Generate text");
  EXPECT_EQ(memory().neurons.size(), neurons);

  // Emptied first, so that the check for "God" at the start looks at the new text.
  view().output().Clear();
  view().generate("God", "");
  EXPECT_TRUE(view().outputText().StartsWith("God")) << view().outputText();
  ASSERT_TRUE(pumpUntil([this] { return !view().animating(); }));
  EXPECT_EQ(view().statusLabel(), "idle") << "the animation ends with the robot at rest";
}

}  // namespace
}  // namespace corvane::testing
