// Files dropped on the window: a .mem file loads as Load Model... loads it,
// any other file as Load Data... loads it.
#include <wx/dnd.h>

#include <fstream>

#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

// Each test reads the result of a drop from up to three places: memory() for the engine, view()
// for the figures shown, and prompts for the messages told.
class FileDropTest : public WindowTest {
 protected:
  // Drops `paths` through the window's own drop target, as the toolkit does.
  bool drop(const std::vector<std::filesystem::path>& paths) {
    // OnDropFiles belongs to wxFileDropTarget, not to its base. The cast gives null both for a
    // window without a target and for one with a target of another kind.
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    // EXPECT and not ASSERT, because a fatal assertion returns void and cannot stand in a function
    // returning bool. The next line therefore leaves by hand.
    EXPECT_NE(target, nullptr) << "the window takes no dropped files";
    if (target == nullptr) return false;
    wxArrayString files;
    for (const auto& path : paths) files.Add(toWxPath(path));
    return target->OnDropFiles(10, 10, files);
  }
  // Leaves a saved model named "letters" on disk and a reset engine, so a test that finds that
  // name afterwards got it from the file.
  std::filesystem::path savedLettersModel(const std::filesystem::path& path) {
    trainCorpus(lettersCorpus(u"a b c a b d"));
    memory().rename(u"letters");
    saveMemory(memory(), path);
    resetEngine();
    return path;
  }

  TempFolder folder;
};

TEST_F(FileDropTest, MemoryFileLoadsAsTheMemoryWhateverTheCaseOfItsExtension) {
  for (const char* name : {"m.mem", "M.MEM"}) {
    SCOPED_TRACE(name);
    const auto path = savedLettersModel(folder.path() / name);
    // `prompts` lives through both passes. Without this, the second pass would count the first
    // one's message too.
    prompts.told.clear();
    EXPECT_TRUE(drop({path}));
    EXPECT_EQ(memory().name(), u"letters");
    EXPECT_EQ(view().info(u"model_name"), "letters");
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Memory is loaded!");
    EXPECT_TRUE(prompts.pathRequests.empty()) << "a drop asks for no path";
  }
}

TEST_F(FileDropTest, AnyOtherFileLoadsAsTheCorpus) {
  EXPECT_TRUE(drop({samplePath()}));
  EXPECT_EQ(memory().corpus().size(), 81136u);
  EXPECT_EQ(view().info(u"data_load"), "81136");
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].text, "Data Loaded Successfully!");
}

TEST_F(FileDropTest, ADamagedMemoryFileIsRefusedAndTheMemoryKept) {
  const auto good = savedLettersModel(folder.path() / "good.mem");
  ASSERT_TRUE(drop({good}));
  const std::size_t neurons = memory().neurons.size();
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
  // the drop.
  std::ofstream(folder.path() / "bad.mem") << "not a memory";
  prompts.told.clear();
  drop({folder.path() / "bad.mem"});
  EXPECT_EQ(memory().neurons.size(), neurons);
  EXPECT_EQ(memory().name(), u"letters");
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_TRUE(prompts.told[0].text.Contains("could not be loaded")) << prompts.told[0].text;
}

TEST_F(FileDropTest, SeveralFilesAtOnceAreRefusedWithoutLoadingAny) {
  // The same loadable file twice, so the refusal comes from the count and not from the content.
  EXPECT_FALSE(drop({samplePath(), samplePath()}));
  EXPECT_EQ(memory().corpus().size(), 0u);
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].text, "Drop one file at a time: a .mem memory file or a text corpus.");
}

TEST_F(FileDropTest, AFileDroppedAfterARunLoads) {
  loadCorpusFile(memory(), samplePath(), false);
  choose("Memory", "Train Model");
  waitForRunEnd();
  // Empties the corpus once the run has ended, so the size checked below can only come from the
  // drop.
  memory().clearCorpus();
  prompts.told.clear();

  EXPECT_TRUE(drop({samplePath()}));
  EXPECT_GT(memory().corpus().size(), 10000u);
  EXPECT_EQ(toldTexts(), std::vector<wxString>{"Data Loaded Successfully!"});
}

}  // namespace
}  // namespace corvane::testing
