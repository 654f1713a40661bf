/*
 * Drives the Load Data command through the menu with scripted file choices, then checks the
 * corpus, info panel, status label, gauge and message box. A path has to be queued before the menu
 * item is chosen, because the command takes its answer while it runs. Messages are recorded
 * together with the window's state at that moment, which shows whether loading was over before the
 * box appeared. Cancelled, refused and unreadable loads start from a corpus of three known tokens
 * that has to survive.
 */
#include <cstdlib>
#include <fstream>

#include <wx/richtext/richtextctrl.h>

#include "engine/tokenizer.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

class LoadDataTest : public WindowTest {
 protected:
  // The name is read as UTF-8, and binary mode keeps "\r\n" and zero bytes as given. The stream is
  // a temporary that closes at the end of its statement, so the file is complete before the path
  // is returned.
  std::filesystem::path writeFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = folder.path() / std::filesystem::u8path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void loadData(const std::optional<std::filesystem::path>& path) {
    // An empty optional in the queue plays the part of a cancelled dialog.
    prompts.paths.push_back(path ? std::optional(toWxPath(*path)) : std::nullopt);
    choose("Data", "Load Data...");
  }
  std::vector<std::u16string> corpusTokens() const { return memory().corpus().toStrings(); }
  // A corpus of three tokens, shown in the info panel.
  void showThreeTokenCorpus() {
    memory().replaceCorpus(lettersCorpus(u"a b c"));
    view().refreshInfo();
  }
  // The one message box the command showed; its caption is always "Message".
  Told onlyMessage(const wxString& text) const {
    // Only EXPECT works here, as ASSERT needs a function that returns void. The early return keeps
    // told[0] from being read on an empty list.
    EXPECT_EQ(prompts.told.size(), 1u);
    if (prompts.told.empty()) return {};
    const Told& told = prompts.told[0];
    EXPECT_EQ(told.text, text);
    EXPECT_EQ(told.caption, "Message");
    return told;
  }

  TempFolder folder;
};

TEST_F(LoadDataTest, ReadsTheChosenFileIntoTheCorpus) {
  struct Case {
    const char* fileName;
    bool lowerCase;
    std::u16string text;
  };
  // The same bytes are written in each case, "Hello World\r\nsecond line". The expected text has
  // "\n" for "\r\n" and gains the line end that the file lacks.
  const Case cases[] = {
      {"corpus.txt", false, u"Hello World\nsecond line\n"},
      {"corpus.txt", true, u"hello world\nsecond line\n"},
      {"b\u00fccher \u2713.txt", false, u"Hello World\nsecond line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    // None of these four letters is a word of the file, so a load that appended instead of
    // replacing would fail the comparison.
    memory().replaceCorpus(lettersCorpus(u"x y z q"));
    settings().lowerCase = c.lowerCase;
    prompts.told.clear();
    loadData(writeFile(c.fileName, "Hello World\r\nsecond line"));

    EXPECT_EQ(corpusTokens(), tokenize(c.text));
    EXPECT_EQ(view().info(u"data_load"), wxString::Format("%zu", tokenize(c.text).size()));
    EXPECT_EQ(prompts.pathRequests.back().message, "Open File~");
    EXPECT_EQ(prompts.pathRequests.back().wildcard, "Text Files (*.txt)|*.txt");
    const Told told = onlyMessage("Data Loaded Successfully!");
    EXPECT_EQ(told.statusLabel, "idle") << "the message follows the end of loading";
    EXPECT_EQ(told.gaugeHeight, 0);
  }
  EXPECT_EQ(view().statusLabel(), "idle");
}

TEST_F(LoadDataTest, GaugeFollowsTheLinesRead) {
  // A fixed seed makes the window's random numbers repeat from run to run.
  view().random().seed(301);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  loadData(writeFile("lines.txt", lines));

  // Read after the load, this is the last value the gauge was given: above 0 shows that it moved,
  // without requiring that it ended at 100.
  EXPECT_GT(view().gauge().GetValue(), 0);
  EXPECT_LE(view().gauge().GetValue(), 100);
  EXPECT_EQ(view().gauge().GetSize(), wxSize(150, 0));
}

TEST_F(LoadDataTest, NoGaugeIsDrawnOnceLoadingEnds) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  loadData(writeFile("lines.txt", lines));
  EXPECT_FALSE(view().gauge().IsShown());
  EXPECT_TRUE(screenShows(gaugeStrip(), isPlain));
}

// Both once loaded with "Data Loaded Successfully!" (0 and 358 words).
TEST_F(LoadDataTest, AFileWithoutTextIsRefusedAndKeepsTheCorpus) {
  // The second content needs its length of 10 spelled out because it holds zero bytes, at which a
  // plain C string would end. The literal is split after \x7f since the E would otherwise be read
  // as another hex digit.
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"empty.txt", "", "the file holds no text"},
      {"program.txt", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "some text", "it is not a text file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set up again for each case, so that a corpus lost in one cannot spoil the next.
    showThreeTokenCorpus();
    prompts.told.clear();
    loadData(writeFile(c.name, c.content));
    ASSERT_EQ(prompts.told.size(), 1u);
    const wxString& text = prompts.told[0].text;
    EXPECT_TRUE(text.StartsWith("Couldn't Open Load the File!")) << text;
    EXPECT_NE(text.Find(c.reason), wxNOT_FOUND) << text;
    EXPECT_EQ(corpusTokens(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(view().info(u"data_load"), "3");
  }
}

TEST_F(LoadDataTest, CancelledDialogChangesNothing) {
  showThreeTokenCorpus();
  loadData(std::nullopt);

  EXPECT_EQ(corpusTokens(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(view().info(u"data_load"), "3");
  EXPECT_EQ(view().statusLabel(), "idle");
  EXPECT_EQ(view().gauge().GetSize(), wxSize(150, 0));
  // A cancelled data load does report itself, unlike a cancelled model load or save.
  onlyMessage("Data is Not Loaded!");
}

TEST_F(LoadDataTest, UnreadableFileKeepsTheCorpusWithoutSuccessMessage) {
  showThreeTokenCorpus();
  loadData(folder.path() / "missing.txt");

  ASSERT_EQ(prompts.told.size(), 1u);
  // This copy holds the label and gauge height as they were while the box was up; the checks on
  // view() further down read the window afterwards.
  const Told told = prompts.told[0];
  EXPECT_TRUE(told.text.StartsWith("Couldn't Open Load the File!")) << told.text;
  EXPECT_NE(told.text.Find("missing.txt"), wxNOT_FOUND) << "the reason names the file: " << told.text;
  EXPECT_EQ(told.caption, "Message");
  EXPECT_EQ(told.statusLabel, "idle") << "reported once the load is over";
  EXPECT_EQ(told.gaugeHeight, 0);

  EXPECT_EQ(memory().corpus().size(), 3u) << "a failed load keeps what was loaded before";
  EXPECT_EQ(view().info(u"data_load"), "3");
  EXPECT_EQ(view().statusLabel(), "idle");
  EXPECT_EQ(view().statusLabel(), "idle");
  EXPECT_EQ(view().gauge().GetSize(), wxSize(150, 0));
}

TEST_F(LoadDataTest, LoadingKeepsTheTrainedModel) {
  trainCorpus(lettersCorpus(u"a b c a b d"));
  // The neuron count stands for the whole model here: loading may replace the corpus but must
  // leave this number alone.
  const std::size_t neurons = memory().neurons.size();
  loadData(writeFile("other.txt", "something else entirely\n"));
  EXPECT_EQ(memory().neurons.size(), neurons);
  EXPECT_EQ(corpusTokens(), tokenize(u"something else entirely\n"));
}

}  // namespace
}  // namespace corvane::testing
