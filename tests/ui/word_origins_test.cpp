// Show Where Words Came From and Max. Copied Run in the window: the output
// coloured by context order, the copied run of a passage, the limit kept,
// missed or not checkable, and the palette's contrast.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>

#include "engine/corpus_index.h"
#include "engine/generation.h"
#include "engine/random.h"
#include "persistence/corpus_reader.h"
#include "ui/platform_colours.h"
#include "ui/word_origins.h"
#include "ui/wx_text.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

TEST(OrderPaletteTest, EveryColourReadsOnLightAndDarkBackgroundsAndEachDiffers) {
  const wxColour backgrounds[] = {wxColour(255, 255, 255), wxColour(240, 240, 240), wxColour(255, 255, 224),
                                  wxColour(224, 224, 224), wxColour(0, 0, 0),       wxColour(30, 30, 30),
                                  wxColour(43, 43, 43),    wxColour(40, 40, 80)};
  for (const wxColour& background : backgrounds) {
    SCOPED_TRACE(background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
    const ui::OrderPalette palette = ui::orderPalette(background);
    for (std::size_t k = 0; k < palette.size(); ++k) {
      EXPECT_GE(ui::contrastRatio(palette[k], background), 4.5) << "bucket " << k;
      for (std::size_t other = 0; other < k; ++other) EXPECT_NE(palette[k], palette[other]);
    }
  }
  EXPECT_NE(ui::orderPalette(*wxWHITE)[0], ui::orderPalette(*wxBLACK)[0]) << "a variant for each";
  EXPECT_NEAR(ui::contrastRatio(*wxBLACK, *wxWHITE), 21.0, 1e-9);
}

TEST(OrderPaletteTest, OrdersFallIntoTheLegendsBuckets) {
  const std::pair<std::int32_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},
                                                         {4, 4}, {5, 4}, {6, 5}, {40, 5}};
  for (const auto& [order, bucket] : cases) EXPECT_EQ(ui::orderBucket(order), bucket) << order;
}

TEST(TextOriginsTest, EditsMoveWhatFollowsAndForgetWhatTheyCutInto) {
  const auto origins = [] {
    ui::TextOrigins laid;
    laid.spans = {{0, 5, 0}, {5, 10, std::nullopt}, {10, 20, 2}};
    laid.passages = {{0, 5, {u"a"}, {}}, {10, 20, {u"b"}, {}}};
    return laid;
  };
  const struct {
    long at, length;
    std::vector<long> passageStarts;
  } cases[] = {{5, 3, {0, 13}}, {0, 2, {2, 12}}, {12, 4, {0}}, {20, 7, {0, 10}}, {6, -2, {0, 8}}, {4, -3, {7}}};
  for (const auto& c : cases) {
    ui::TextOrigins edited = origins();
    edited.shift(c.at, c.length);
    std::vector<long> starts;
    for (const ui::ShownPassage& passage : edited.passages) starts.push_back(passage.start);
    EXPECT_EQ(starts, c.passageStarts) << c.at << " " << c.length;
    for (const ui::ShownPassage& passage : edited.passages)
      EXPECT_EQ(edited.passageAt(passage.start), &passage);
  }
}

// Where each word's ink lies in two pictures of the same text: words and
// lines are found in `reference`, and each word's highest and lowest inked
// row is compared with that of the same columns in `other`. Colours differ
// between the pictures, so only pixels far from the background count: a
// glyph's body, not the fringe its anti-aliasing leaves, which depends on
// the colour.
struct InkComparison {
  int words = 0;
  std::vector<std::string> misplaced;
};

InkComparison compareWordInk(const wxImage& reference, const wxImage& other, const wxColour& background) {
  const auto inked = [&](const wxImage& image, int x, int y) {
    constexpr int kBody = 96;
    return std::abs(image.GetRed(x, y) - background.Red()) >= kBody ||
           std::abs(image.GetGreen(x, y) - background.Green()) >= kBody ||
           std::abs(image.GetBlue(x, y) - background.Blue()) >= kBody;
  };
  const int width = std::min(reference.GetWidth(), other.GetWidth());
  const int height = std::min(reference.GetHeight(), other.GetHeight());
  // Lines: runs of inked rows, each given half of the gaps beside it, so
  // that a word drawn off its line is still found on it.
  std::vector<std::pair<int, int>> lines;
  for (int y = 0; y < height; ++y) {
    bool any = false;
    for (int x = 0; x < width && !any; ++x) any = inked(reference, x, y);
    if (!any) continue;
    if (!lines.empty() && lines.back().second == y - 1)
      lines.back().second = y;
    else
      lines.emplace_back(y, y);
  }
  InkComparison result;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int top = k == 0 ? 0 : (lines[k - 1].second + lines[k].first + 1) / 2;
    const int bottom = k + 1 == lines.size() ? height - 1 : (lines[k].second + lines[k + 1].first) / 2;
    // The highest and lowest inked row of `image` in columns [left, right].
    const auto extent = [&](const wxImage& image, int left, int right) {
      std::pair<int, int> rows{-1, -1};
      for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
          if (inked(image, x, y)) {
            if (rows.first < 0) rows.first = y;
            rows.second = y;
            break;
          }
      return rows;
    };
    // Words: runs of inked columns, apart by more than the gaps in a word.
    constexpr int kWordGap = 4;
    int left = -1, last = -1;
    for (int x = 0; x <= width; ++x) {
      const bool column = x < width && extent(reference, x, x).first >= 0;
      if (column) {
        if (left < 0) left = x;
        last = x;
      }
      if (left < 0 || (x < width && x - last <= kWordGap)) continue;
      ++result.words;
      const std::pair<int, int> expected = extent(reference, left, last), shown = extent(other, left, last);
      if (std::abs(expected.first - shown.first) > 1 || std::abs(expected.second - shown.second) > 1)
        result.misplaced.push_back("columns " + std::to_string(left) + "-" + std::to_string(last) + ": rows " +
                                   std::to_string(shown.first) + "-" + std::to_string(shown.second) + ", not " +
                                   std::to_string(expected.first) + "-" + std::to_string(expected.second));
      left = -1;
    }
  }
  return result;
}

class WordOriginsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    loadCorpusFile(samplePath(), false);
    runTraining(memory, trainingOptionsOf(settings));
  }
  // Clicks the check item, which the toolkit checks or unchecks before it
  // sends the command.
  void toggleOrigins() {
    wxMenuItem* item = view().menuBar().FindItem(view().menuBar().FindMenuItem("Style", "Show Where Words Came From"));
    ASSERT_NE(item, nullptr);
    item->Check(!item->IsChecked());
    choose("Style", "Show Where Words Came From");
  }
  void showOrigins() {
    toggleOrigins();
    ASSERT_TRUE(view().originsPanel().IsShown());
  }
  // What the window's Generate writes from "God" with seed 7, generated
  // again by the engine with each token's order.
  GeneratedPassage expectedWalk() {
    RandomSources random(7);
    GeneratedText text = generateText(memory, random, settings, u"God", u"", GenerationOptions{.orders = true});
    view().random().seed(7);
    return text.passages.at(0);
  }
  // As text, so that a failure shows the colours. The control's ranges end
  // before their last position.
  wxString colourAt(long position) const {
    wxRichTextAttr style;
    view().output().GetStyleForRange(wxRichTextRange(position, position + 1), style);
    return style.GetTextColour().GetAsString(wxC2S_HTML_SYNTAX);
  }
  // The output area's position of the last character of each token of
  // `walk`, which starts it; -1 for a token ending in a line break, which
  // has no colour of its own.
  std::vector<long> tokenPositions(const GeneratedPassage& walk) const {
    std::vector<long> positions;
    long position = 0;
    for (NeuronId id : walk.words) {
      const wxString token = ui::toWx(*memory.tokenOf(id));
      position += static_cast<long>(token.length());
      positions.push_back(token.EndsWith("\n") ? -1 : position - 1);
    }
    return positions;
  }
  void finishAnimation() {
    while (view().animating()) view().tickAnimation();
  }
  // What the X server shows of the output area once its drawing has come
  // to rest: pictures are taken until two in a row agree.
  wxImage restingOutput(const wxRect& area) {
    view().output().Update();
    wxImage last = screenPixels(area);
    wxImage now;
    pumpUntil([&] {
      now = screenPixels(area);
      const bool same = std::equal(now.GetData(), now.GetData() + std::size_t{3} * now.GetWidth() * now.GetHeight(),
                                   last.GetData());
      last = now;
      return same;
    });
    return now;
  }
};

TEST_F(WordOriginsTest, ColoursEachTokenByItsOrderUntilTurnedOffAndExportsPlainText) {
  showOrigins();
  const GeneratedPassage walk = expectedWalk();
  view().generate("God");
  ASSERT_EQ(view().outputText(), ui::toWx(decodeTokens(memory, walk.words)) + "\n");

  const ui::OrderPalette palette = ui::orderPalette(view().output().GetBackgroundColour());
  const std::vector<long> positions = tokenPositions(walk);
  std::set<std::size_t> bucketsSeen;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (positions[k] < 0) continue;
    const std::size_t bucket = ui::orderBucket(walk.orders[k]);
    bucketsSeen.insert(bucket);
    EXPECT_EQ(colourAt(positions[k]), palette[bucket].GetAsString(wxC2S_HTML_SYNTAX))
        << "token " << k << " of order " << walk.orders[k];
  }
  EXPECT_GE(bucketsSeen.size(), 3u) << "the walk shows several orders";
  ASSERT_EQ(view().legendEntries().size(), ui::kOrderBuckets.size());
  for (std::size_t k = 0; k < palette.size(); ++k) {
    EXPECT_EQ(view().legendEntries()[k]->GetLabelText(), ui::kOrderBuckets[k].label);
    EXPECT_EQ(view().legendEntries()[k]->GetForegroundColour(), palette[k]);
  }

  const TempFolder folder;
  const std::filesystem::path exported = folder.path() / "out.txt";
  prompts.paths.push_back(toWxPath(exported));
  view().clickExport();
  std::ifstream in(exported, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, view().outputText().utf8_string() + "\n") << "no colour codes";

  toggleOrigins();
  EXPECT_FALSE(view().originsPanel().IsShown());
  const wxColour text = view().output().GetDefaultStyleEx().GetTextColour().IsOk()
                            ? view().output().GetDefaultStyleEx().GetTextColour()
                            : view().output().GetForegroundColour();
  for (long position : positions) {
    if (position >= 0) {
      EXPECT_EQ(colourAt(position), text.GetAsString(wxC2S_HTML_SYNTAX)) << position;
    }
  }
}

// Colouring splits the text into runs of their own; each must be drawn on
// its line as the plain text is, whichever command coloured it.
TEST_F(WordOriginsTest, ColouredTextSitsOnItsLinesAsPlainTextDoes) {
  // As the user does: the first text is drawn before the second is asked for.
  const auto generateTwice = [this] {
    for (unsigned seed : {7u, 8u}) {
      view().random().seed(seed);
      view().generate("God");
      restingOutput(view().output().GetScreenRect());
    }
  };
  const struct {
    const char* command;
    std::function<void()> colour;
  } cases[] = {{"a second Generate", generateTwice},
               {"Text Color...", [&] {
                  generateTwice();
                  prompts.colour = wxColour(40, 40, 40);
                  choose("Style", "Text Color...");
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    view().clickClearText();
    showOrigins();
    c.colour();
    ASSERT_TRUE(prompts.told.empty()) << prompts.told[0].text;
    // No caret in the pictures.
    view().topicField().SetFocus();
    const wxRect area = view().output().GetScreenRect();
    const wxImage coloured = restingOutput(area);
    // Plain, and laid out anew: the area grows as the legend goes.
    toggleOrigins();
    const wxImage plain = restingOutput(area);
    const InkComparison ink = compareWordInk(plain, coloured, view().output().GetBackgroundColour());
    EXPECT_GE(ink.words, 100) << "the pictures show the text";
    EXPECT_TRUE(ink.misplaced.empty()) << ink.misplaced.size() << " of " << ink.words << " words drawn off their line, "
                                       << ink.misplaced[0];
  }
}

TEST_F(WordOriginsTest, PointingOrSelectingShowsThePassagesLongestCopiedRun) {
  showOrigins();
  const GeneratedPassage walk = expectedWalk();
  view().generate("God");
  EXPECT_EQ(view().copiedRunLabel(), ui::kPointAtPassageText);

  CorpusIndex index;
  index.add(memory.corpus);
  index.build();
  std::vector<std::u16string_view> tokens;
  for (NeuronId id : walk.words) tokens.push_back(*memory.tokenOf(id));
  const CopiedRun run = index.measure(tokens, kCopiedShareRun).longest;
  ASSERT_GT(run.length, 1u);
  const std::u16string firstCopied = *memory.tokenOf(walk.words[run.passageStart]);
  const wxString expected = wxString::Format("Longest copied run: %zu tokens, from line %zu of the corpus: \"",
                                             run.length, run.line);

  view().pointAt(tokenPositions(walk)[1]);
  EXPECT_TRUE(view().copiedRunLabel().StartsWith(expected)) << view().copiedRunLabel();
  EXPECT_EQ(memory.corpus[run.corpusToken], firstCopied) << "the excerpt starts where the run does";
  EXPECT_TRUE(view().copiedRunLabel().Contains(ui::toWx(firstCopied).Strip(wxString::both)));

  choose("Data", "Clear Data");
  view().pointAt(3);
  EXPECT_EQ(view().copiedRunLabel(), ui::kNoCorpusText);

  loadCorpusFile(samplePath(), false);
  view().select(2, 6);
  EXPECT_TRUE(view().copiedRunLabel().StartsWith(expected)) << view().copiedRunLabel();

  view().clickClearText();
  EXPECT_EQ(view().copiedRunLabel(), ui::kPointAtPassageText);
  view().pointAt(2);
  EXPECT_EQ(view().copiedRunLabel(), ui::kPointAtPassageText) << "no passage is left to point at";
}

// Each Generate colours its own text; what was written before keeps its
// colours, and a second paragraph's tokens sit after the first's.
TEST_F(WordOriginsTest, ALaterGenerateColoursItsOwnParagraph) {
  showOrigins();
  view().generate("God");
  const long firstEnd = view().output().GetInsertionPoint();
  const wxString firstColour = colourAt(0);
  const GeneratedPassage walk = expectedWalk();
  view().generate("God");
  const ui::OrderPalette palette = ui::orderPalette(view().output().GetBackgroundColour());
  EXPECT_EQ(colourAt(0), firstColour);
  const std::vector<long> positions = tokenPositions(walk);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (positions[k] < 0) continue;
    EXPECT_EQ(colourAt(firstEnd + positions[k]),
              palette[ui::orderBucket(walk.orders[k])].GetAsString(wxC2S_HTML_SYNTAX))
        << "token " << k;
  }
}

TEST_F(WordOriginsTest, NoTextWithinTheLimitIsToldAndNothingIsShown) {
  settings.maxCopiedRun = 1;  // every walk of Genesis copies more than one token
  const struct {
    wxString target, tried;
  } cases[] = {{"", "all 20 walks drawn"}, {"light", "linked passages found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.utf8_string());
    prompts.told.clear();
    view().generate("God", c.target);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told[0].text.StartsWith(" No text was kept within 1 copied tokens: ")) << prompts.told[0].text;
    EXPECT_TRUE(prompts.told[0].text.Contains(c.tried)) << prompts.told[0].text;
    EXPECT_TRUE(prompts.told[0].text.Contains("Max. Copied Run"));
    EXPECT_TRUE(view().outputText().Strip(wxString::both).empty());
  }
}

TEST_F(WordOriginsTest, TextKeepsToTheLimitWhenACorpusIsLoaded) {
  settings.maxCopiedRun = 12;
  CorpusIndex index;
  index.add(memory.corpus);
  index.build();
  RandomSources random(3);
  const GeneratedText kept = generateText(memory, random, settings, u"God", u"", GenerationOptions{.corpus = &index});
  ASSERT_FALSE(kept.copyLimitUnmet);
  ASSERT_LE(kept.passages.at(0).copy->longest.length, 12u);

  view().random().seed(3);
  view().generate("God");
  EXPECT_TRUE(prompts.told.empty());
  EXPECT_EQ(view().outputText(), ui::toWx(kept.text) + "\n");
}

TEST_F(WordOriginsTest, WithoutACorpusTheLimitIsToldOnceAndTheTextWrittenUnchecked) {
  choose("Data", "Clear Data");
  settings.maxCopiedRun = 5;
  for (int round = 0; round < 2; ++round) {
    prompts.told.clear();
    view().generate("God");
    EXPECT_FALSE(view().outputText().Strip(wxString::both).empty());
    finishAnimation();
    EXPECT_EQ(view().statusLabel(), "limit unchecked");
    if (round == 0) {
      ASSERT_EQ(prompts.told.size(), 1u);
      EXPECT_TRUE(prompts.told[0].text.Contains("no corpus is loaded")) << prompts.told[0].text;
    } else {
      EXPECT_TRUE(prompts.told.empty()) << "told once";
    }
  }
}

}  // namespace
}  // namespace corvane::testing
