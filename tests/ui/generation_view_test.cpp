// Generate, the robot animation after it, and Export.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <wx/richtext/richtextctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "engine/drafts.h"
#include "engine/generation.h"
#include "engine/prune.h"
#include "engine/random.h"
#include "persistence/corpus_reader.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

class GenerationViewTest : public WindowTest {
 protected:
  void trainSample() {
    loadCorpusFile(memory(), samplePath(), false);
    runTraining(memory(), trainingOptionsOf(settings()));
    view().random().seed(7);
  }
  void exportTo(const std::optional<std::filesystem::path>& path) {
    prompts.paths.push_back(path ? std::optional(toWxPath(*path)) : std::nullopt);
    view().clickExport();
  }
  // The paragraphs of the output area with their left indents.
  std::vector<std::pair<wxString, int>> paragraphs() const {
    std::vector<std::pair<wxString, int>> found;
    for (wxRichTextObject* child : view().output().GetBuffer().GetChildren()) {
      auto* paragraph = wxDynamicCast(child, wxRichTextParagraph);
      if (paragraph != nullptr)
        found.emplace_back(paragraph->GetTextForRange(paragraph->GetRange()), paragraph->GetAttributes().GetLeftIndent());
    }
    return found;
  }

  TempFolder folder;
};

TEST_F(GenerationViewTest, RefusesAMemoryOfFewerThanTwoNeurons) {
  for (int neurons : {0, 1}) {
    resetEngine();
    if (neurons == 1) memory().addWordNeuron(u"a");
    prompts.told.clear();
    view().generate("a");
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Model is not trained!");
    EXPECT_EQ(prompts.told[0].text,
              " Please go to Menubar->Memory \n\n Do one of the following:\n 1- Load a trained Model\n 2- Train on a "
              "Text File");
    EXPECT_FALSE(view().animating());
    EXPECT_TRUE(view().output().IsEmpty());
  }
}

// Drafts per Generate keeps the draft the engine would keep from the same
// draws, and a model changed in between ranks by its own figures.
TEST_F(GenerationViewTest, DraftsPerGenerateKeepsTheMostFluentDraft) {
  trainSample();
  settings().draftsPerGenerate = 4;
  const GenerationOptions options{.adventurous = false, .orders = true};
  auto expected = [&](std::uint32_t seed) {
    RandomSources random(seed);
    random.classic.next();  // the animation's length
    const TextScorer scorer = draftScorer(memory());
    const DraftedText drafted = generateBestOf(memory(), random, settings(), u"God", u"", options, 4, &scorer);
    EXPECT_EQ(drafted.drafts.size(), 4u);
    return drafted.text.text;
  };
  const std::u16string first = expected(7);
  RandomSources single(7);
  single.classic.next();
  const std::u16string firstDraft = generateText(memory(), single, settings(), u"God", u"", false).text;
  view().random().seed(7);
  view().generate("God");
  EXPECT_EQ(view().outputText(), ui::toWx(first + u"\n"));
  if (first == firstDraft) ADD_FAILURE() << "seed 7 keeps the first draft: the test shows nothing";

  // Pruned in between: the next Generate ranks by the pruned model.
  Memory pruned = pruneModel(memory(), 2);
  memory().replaceWith(pruned);
  view().session().modelEdited();
  const std::u16string second = expected(11);
  view().clickClearText();
  view().random().seed(11);
  view().generate("God");
  EXPECT_EQ(view().outputText(), ui::toWx(second + u"\n"));
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(GenerationViewTest, EachGenerateAppendsAnIndentedParagraphAndAnimates) {
  trainSample();
  // The same draws as the two Generates below: the animation length first.
  RandomSources random(7);
  random.classic.next();
  const std::u16string walk = generateText(memory(), random, settings(), u"God", u"", false).text;
  random.classic.next();
  const std::u16string link = generateText(memory(), random, settings(), u"God", u"light", false).text;
  ASSERT_FALSE(walk.empty());
  ASSERT_NE(link.find(u"light"), std::u16string::npos);

  view().random().seed(7);
  view().generate("God");
  view().generate("God", "light");

  EXPECT_EQ(view().outputText(), ui::toWx(walk + u"\n" + link + u"\n"));
  const auto written = paragraphs();
  ASSERT_GE(written.size(), 3u);
  for (std::size_t k = 0; k + 1 < written.size(); ++k) EXPECT_EQ(written[k].second, 60) << k;
  EXPECT_TRUE(prompts.told.empty());

  ASSERT_TRUE(view().animating());
  EXPECT_GE(view().animationLength(), 2);
  EXPECT_LE(view().animationLength(), 11);
  // Tick by tick: one picture at work per tick, then the robot at rest.
  for (int tick = 1; tick <= view().animationLength(); ++tick) {
    view().tickAnimation();
    EXPECT_EQ(view().statusLabel(), "generating...");
    ASSERT_EQ(view().robotsShown().size(), 1u);
    EXPECT_NE(view().robotsShown()[0], 0);
  }
  view().tickAnimation();
  EXPECT_FALSE(view().animating());
  EXPECT_EQ(view().robotsShown(), std::vector<int>{0});
  EXPECT_EQ(view().statusLabel(), "idle");
}

// Generate writes a paragraph of its own: after text typed on the caret's
// line it breaks the line first, and nowhere else.
TEST_F(GenerationViewTest, GenerateAfterTextOnTheCaretsLineBeginsANewParagraph) {
  trainSample();
  RandomSources random(7);
  random.classic.next();  // the animation length
  const std::u16string walk = generateText(memory(), random, settings(), u"God", u"", false).text;
  ASSERT_FALSE(walk.empty());
  // The walk may run over several lines of the corpus.
  const std::u16string line = walk.substr(0, walk.find(u'\n'));
  struct Case {
    std::u16string typed;
    long caret;  // from the end of `typed`
    std::u16string expected;
    std::vector<std::pair<std::u16string, int>> paragraphs;  // the first ones, with their indents
  };
  const std::u16string said = u"And Abraham said";
  const Case cases[] = {
      {u"", 0, walk + u"\n", {{line, 60}}},
      {said, 0, said + u"\n" + walk + u"\n", {{said, 0}, {line, 60}}},
      {said + u"\n", 0, said + u"\n" + walk + u"\n", {{said, 0}, {line, 60}}},
      {said, 5, u"And Abraham\n" + walk + u"\n said", {{u"And Abraham", 0}, {line, 60}}},
      {said, static_cast<long>(said.size()), walk + u"\n" + said, {{line, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::toWx(c.typed).utf8_string() + " caret " + std::to_string(c.caret));
    view().clickClearText();
    if (!c.typed.empty()) view().output().WriteText(ui::toWx(c.typed));
    view().output().SetInsertionPoint(view().output().GetLastPosition() - c.caret);
    view().random().seed(7);
    view().generate("God");
    EXPECT_EQ(view().outputText(), ui::toWx(c.expected));
    const auto written = paragraphs();
    ASSERT_GE(written.size(), c.paragraphs.size());
    for (std::size_t k = 0; k < c.paragraphs.size(); ++k) {
      EXPECT_EQ(written[k].first, ui::toWx(c.paragraphs[k].first)) << k;
      EXPECT_EQ(written[k].second, c.paragraphs[k].second) << k;
    }
  }
  EXPECT_TRUE(prompts.told.empty());
}

TEST_F(GenerationViewTest, TheNewestTextIsInViewAfterEveryGenerate) {
  trainSample();
  settings().length = 200;
  // Past 20,000 characters the control lays its text out later.
  while (view().output().GetLastPosition() < 25000) {
    view().generate("God");
    const long newest = view().output().GetLastPosition();
    ASSERT_TRUE(view().output().IsPositionVisible(newest)) << "at " << newest;
  }
  EXPECT_GT(view().output().GetScrollPos(wxVERTICAL), 0) << "the output has scrolled";
}

// Writing a paragraph that runs past the bottom of the view, writing while
// the user has scrolled back to read (the caret stays below) and deleting
// text below the view must not hand the toolkit a rectangle of negative
// height to redraw: pixman reports that on standard error ("Invalid
// rectangle passed").
TEST_F(GenerationViewTest, ChangesOutOfViewRedrawNoInvalidRectangle) {
  trainSample();
  settings().length = 200;
  StandardErrorCapture errors;
  while (view().output().GetScrollPos(wxVERTICAL) == 0) view().generate("God");
  view().generate("God");
  view().output().Scroll(0, 0);
  settle();
  ASSERT_FALSE(view().output().IsPositionVisible(view().output().GetInsertionPoint()));
  view().generate("God");
  view().output().Scroll(0, 0);
  settle();
  const long end = view().output().GetLastPosition();
  view().output().Remove(end - 40, end - 20);
  settle();
  EXPECT_EQ(errors.text().find("Invalid rectangle"), std::string::npos);
}

TEST_F(GenerationViewTest, AnUnknownWordIsToldWithTheClosestKnownWords) {
  trainSample();
  struct Case {
    const char* topic;
    const char* target;
    const char* told;
  };
  const Case cases[] = {
      {"Zyzzyva", "",
       "Topic Word: Unknown! Please check spelling or try a different word\n\n No known word is close to \"Zyzzyva\"."},
      {"God", " Zyzzyva",
       "Target Word: Unkown! Please check spelling or try a different word\n\n No known word is close to \"Zyzzyva\"."},
      {"Pisn", "ligth",
       "Both Topic and Target words are unknown! Please check spelling or try different words\n\n Known words closest "
       "to \"Pisn\": \"Pison:\"\n\n Known words closest to \"ligth\": \"light\", \"lieth\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    prompts.told.clear();
    view().generate(c.topic, c.target);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0].caption, "Message");
    EXPECT_EQ(prompts.told[0].text, c.told);
  }
}

TEST_F(GenerationViewTest, AMissingLinkIsToldWithTheStatusLine) {
  trainSample();
  settings().maxSearch = 2;
  view().generate("God", "light");
  ASSERT_EQ(prompts.told.size(), 1u);
  EXPECT_EQ(prompts.told[0].text,
            "Topic Word: God --->  Target Word: light\n\n No link from the topic to the target was found.");
}

// Stray blanks, another case and punctuation the tokenizer kept on a word:
// the field takes the form the memory knows and the status says so once
// the animation has played.
TEST_F(GenerationViewTest, AWordKnownInAnotherFormIsGeneratedFromThatForm) {
  struct Case {
    bool lowerCased;
    const char *topic, *target;
    std::u16string usedTopic, usedTarget;
    const char* status;
  };
  const Case cases[] = {
      {false, " God  ", "", u"God", u"", "idle"},
      {false, "god", "", u"God", u"", "using \"God\""},
      {false, "Pison", "", u"Pison:", u"", "using \"Pison:\""},
      {false, "god", "river ", u"God", u"river", "using \"God\""},
      {false, "God", "Light", u"God", u"light", "using \"light\""},
      {false, "god", "LIGHT", u"God", u"light", "using \"God\" and \"light\""},
      {true, "God", "", u"god", u"", "using \"god\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + " " + c.target);
    resetEngine();
    loadCorpusFile(memory(), samplePath(), c.lowerCased);
    runTraining(memory(), trainingOptionsOf(settings()));
    RandomSources random(7);
    random.classic.next();  // the animation length
    const std::u16string expected = generateText(memory(), random, settings(), c.usedTopic, c.usedTarget, false).text;
    ASSERT_FALSE(expected.empty());

    view().random().seed(7);
    view().output().Clear();
    prompts.told.clear();
    view().generate(c.topic, c.target);
    EXPECT_EQ(view().outputText(), ui::toWx(expected + u"\n"));
    EXPECT_TRUE(prompts.told.empty());
    while (view().animating()) view().tickAnimation();
    EXPECT_EQ(view().statusLabel(), c.status);
  }
}

TEST_F(GenerationViewTest, ExportAppendsTheOutputAsOneNewLineEachTime) {
  const std::filesystem::path file = folder.path() / std::filesystem::u8path("export \u00e9t\u00e9.txt");
  std::ofstream(file, std::ios::binary) << "kept line";
  view().output().WriteText(wxString::FromUTF8("first \u00e9"));
  exportTo(file);
  view().output().Clear();
  view().output().WriteText("second");
  exportTo(file);

  EXPECT_EQ(fileBytes(file), "kept line\nfirst \xc3\xa9\nsecond\n");
  EXPECT_EQ(toldTexts(), (std::vector<wxString>{"Text Exported Successfully", "Text Exported Successfully"}));
  EXPECT_EQ(prompts.pathRequests[0].message, "Save File~");
  EXPECT_EQ(prompts.pathRequests[0].wildcard, "Text Files (*.txt)|*.txt");
}

// An empty export once wrote a lone line break and was told as a success.
TEST_F(GenerationViewTest, ExportOfNothingAsksForNoFileAndWritesNothing) {
  for (const char* shown : {"", " \n\t "}) {
    view().output().SetValue(shown);
    prompts.told.clear();
    view().clickExport();
    EXPECT_TRUE(prompts.pathRequests.empty());
    EXPECT_EQ(toldTexts(), std::vector<wxString>{"Nothing to Export! The output area holds no text."});
  }
}

TEST_F(GenerationViewTest, ExportThatCannotHappenSaysSoAndChangesNothing) {
  view().output().WriteText("text");
  exportTo(std::nullopt);
  exportTo(folder.path());
  ASSERT_EQ(prompts.told.size(), 2u);
  EXPECT_EQ(prompts.told[0].text, "File Not Exported!");
  EXPECT_TRUE(prompts.told[1].text.StartsWith("Couldn't Create the Export File!")) << prompts.told[1].text;
  for (const Told& told : prompts.told) EXPECT_EQ(told.caption, "Message");
  EXPECT_EQ(view().outputText(), "text");
}

}  // namespace
}  // namespace corvane::testing
