// Show Where Words Came From and Max. Copied Run in the window: the output
// coloured by context order, the copied run of a passage, the limit kept,
// missed or not checkable, and the palette's contrast.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>

#include "engine/corpus_index.h"
#include "engine/generation.h"
#include "engine/random.h"
#include "persistence/corpus_reader.h"
#include "ui/widgets/platform_colours.h"
#include "ui/window/word_origins.h"
#include "ui/widgets/wx_text.h"
#include "window_fixture.h"

namespace corvane::ui {
void PrintTo(const TextRange& range, std::ostream* out) { *out << "[" << range.start << ", " << range.end << ")"; }
}  // namespace corvane::ui

namespace corvane::testing {
namespace {

// Light and dark output backgrounds: the themes' and the Style menu's greys.
const wxColour kBackgrounds[] = {wxColour(255, 255, 255), wxColour(240, 240, 240), wxColour(255, 255, 224),
                                 wxColour(224, 224, 224), wxColour(0, 0, 0),       wxColour(30, 30, 30),
                                 wxColour(43, 43, 43),    wxColour(40, 40, 80)};

TEST(OrderPaletteTest, EveryColourReadsOnLightAndDarkBackgroundsAndEachDiffers) {
  for (const wxColour& background : kBackgrounds) {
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

// The copied run's mark lies under text of every order: each colour reads
// on it as on the background, and the mark shows against the background.
TEST(OrderPaletteTest, EveryColourReadsOnTheCopiedRunsMark) {
  for (const wxColour& background : kBackgrounds) {
    SCOPED_TRACE(background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string());
    const wxColour mark = ui::copiedRunMark(background);
    for (const wxColour& colour : ui::orderPalette(background))
      EXPECT_GE(ui::contrastRatio(colour, mark), 4.5) << colour.GetAsString(wxC2S_HTML_SYNTAX);
    const int apart = std::max({std::abs(mark.Red() - background.Red()), std::abs(mark.Green() - background.Green()),
                                std::abs(mark.Blue() - background.Blue())});
    EXPECT_GE(apart, 40) << mark.GetAsString(wxC2S_HTML_SYNTAX);
  }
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
    laid.passages = {{0, 5, {u"a", u"bc"}, {}, {{0, 2}, {2, 5}}}, {10, 20, {u"b"}, {}, {{10, 20}}}};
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
    for (const ui::ShownPassage& passage : edited.passages) {
      EXPECT_EQ(edited.passageAt(passage.start), &passage);
      EXPECT_EQ(passage.tokenRanges.front().start, passage.start) << "the tokens move with their passage";
      EXPECT_EQ(passage.tokenRanges.back().end, passage.end);
    }
  }
}

TEST(TextOriginsTest, TheCopiedRangeSpansTheLongestRunsTokens) {
  ui::ShownPassage passage{0, 12, {u"a", u" ", u"bc", u"."}, {}, {{0, 1}, {1, 2}, {2, 11}, {11, 12}}};
  EXPECT_EQ(passage.copiedRange(), std::nullopt) << "not measured yet";
  const struct {
    std::size_t length, passageStart;
    std::optional<ui::TextRange> range;
  } cases[] = {{0, 0, std::nullopt}, {1, 0, ui::TextRange{0, 1}}, {3, 1, ui::TextRange{1, 12}},
               {4, 0, ui::TextRange{0, 12}}, {2, 3, std::nullopt}};
  for (const auto& c : cases) {
    passage.copy = CopyFigures{.longest = {.length = c.length, .passageStart = c.passageStart}};
    EXPECT_EQ(passage.copiedRange(), c.range) << c.length << " from " << c.passageStart;
  }
}

// Text written into the mark or at its ends may take its style, so it joins
// the mark, and goes with it.
TEST(TextOriginsTest, TheMarkMovesWithEditsAndGrowsByWhatIsWrittenIntoIt) {
  const struct {
    long at, length;
    std::optional<ui::TextRange> mark;
  } cases[] = {{2, 3, ui::TextRange{13, 23}}, {10, 3, ui::TextRange{10, 23}}, {15, 3, ui::TextRange{10, 23}},
               {20, 3, ui::TextRange{10, 23}}, {21, 3, ui::TextRange{10, 20}}, {2, -3, ui::TextRange{7, 17}},
               {8, -4, ui::TextRange{8, 16}},  {12, -3, ui::TextRange{10, 17}}, {18, -5, ui::TextRange{10, 18}},
               {10, -10, std::nullopt},        {5, -20, std::nullopt},         {20, -3, ui::TextRange{10, 20}}};
  for (const auto& c : cases)
    EXPECT_EQ(ui::shiftedMark({10, 20}, c.at, c.length), c.mark) << c.at << " " << c.length;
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
    loadCorpusFile(memory(), samplePath(), false);
    runTraining(memory(), trainingOptionsOf(settings()));
  }
  void toggleOrigins() { toggle("Style", "Show Where Words Came From"); }
  void showOrigins() {
    toggleOrigins();
    ASSERT_TRUE(view().originsPanel().IsShown());
  }
  // What the window's Generate writes from "God" with `seed`, generated
  // again by the engine with each token's order.
  GeneratedPassage expectedWalk(unsigned seed = 7) {
    RandomSources random(seed);
    GeneratedText text = generateText(memory(), random, settings(), u"God", u"", GenerationOptions{.orders = true});
    view().random().seed(seed);
    return text.passages.at(0);
  }
  // The longest run `walk` copies from the loaded corpus.
  CopiedRun longestRunOf(const GeneratedPassage& walk) const {
    CorpusIndex index;
    index.add(memory().corpus());
    index.build();
    std::vector<std::u16string_view> tokens;
    for (NeuronId id : walk.words) tokens.push_back(*memory().tokenOf(id));
    return index.measure(tokens, kCopiedShareRun).longest;
  }
  // Where the longest run `walk` copies from the corpus lies in the output
  // area, the walk written from `start`.
  ui::TextRange longestCopiedRun(const GeneratedPassage& walk, long start) const {
    const CopiedRun run = longestRunOf(walk);
    EXPECT_GT(run.length, 1u);
    ui::TextRange range{start, start};
    for (std::size_t k = 0; k < run.passageStart + run.length; ++k) {
      const long length = static_cast<long>(ui::toWx(*memory().tokenOf(walk.words[k])).length());
      if (k < run.passageStart) range.start += length;
      range.end += length;
    }
    return range;
  }
  // The stretches of the output area whose characters carry a background
  // of their own, and whether each has the copied run's mark.
  std::vector<ui::TextRange> backgroundRanges() const {
    const wxColour mark = ui::copiedRunMark(view().output().GetBackgroundColour());
    std::vector<ui::TextRange> ranges;
    for (long position = 0; position < view().output().GetLastPosition(); ++position) {
      wxRichTextAttr style;
      view().output().GetUncombinedStyle(position, style);
      if (!style.HasBackgroundColour()) continue;
      EXPECT_EQ(style.GetBackgroundColour(), mark) << position;
      if (!ranges.empty() && ranges.back().end == position)
        ranges.back().end = position + 1;
      else
        ranges.push_back({position, position + 1});
    }
    return ranges;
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
      const wxString token = ui::toWx(*memory().tokenOf(id));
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
  ASSERT_EQ(view().outputText(), ui::toWx(decodeTokens(memory(), walk.words)) + "\n");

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

// The words of the run the label names are marked while the passage is
// pointed at or selected, and nowhere else: not in another passage, not
// once the pointer leaves, not in exported text or after the view is off.
TEST_F(WordOriginsTest, PointingAtAPassageMarksTheWordsOfItsLongestCopiedRun) {
  showOrigins();
  const GeneratedPassage first = expectedWalk(7);
  view().generate("God");
  const long secondStart = view().output().GetInsertionPoint();
  const GeneratedPassage second = expectedWalk(8);
  view().generate("God");
  const ui::TextRange firstRun = longestCopiedRun(first, 0), secondRun = longestCopiedRun(second, secondStart);
  const std::vector<long> positions = tokenPositions(first);
  std::vector<wxString> colours;
  for (long position = 0; position < view().output().GetLastPosition(); ++position)
    colours.push_back(colourAt(position));
  const wxString text = view().outputText();
  using Ranges = std::vector<ui::TextRange>;

  view().pointAt(positions[1]);
  EXPECT_EQ(backgroundRanges(), Ranges{firstRun});
  view().pointAt(secondStart + 1);
  EXPECT_EQ(backgroundRanges(), Ranges{secondRun}) << "another passage, its own run";
  view().pointAt(secondStart - 1);
  EXPECT_EQ(backgroundRanges(), Ranges{}) << "the line break between the passages is no passage's";
  view().pointAt(secondRun.start);
  view().pointOutside();
  EXPECT_EQ(backgroundRanges(), Ranges{});

  view().select(2, 6);
  view().pointOutside();
  EXPECT_EQ(backgroundRanges(), Ranges{firstRun}) << "the selection holds it";
  view().pointAt(secondStart - 1);
  EXPECT_EQ(backgroundRanges(), Ranges{firstRun});
  view().select(0, 0);
  EXPECT_EQ(backgroundRanges(), Ranges{});

  view().pointAt(positions[1]);
  for (long position = 0; position < view().output().GetLastPosition(); ++position)
    EXPECT_EQ(colourAt(position), colours[static_cast<std::size_t>(position)]) << "the order colours stay";
  const TempFolder folder;
  const std::filesystem::path exported = folder.path() / "out.txt";
  prompts.paths.push_back(toWxPath(exported));
  view().clickExport();
  std::ifstream in(exported, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), text.utf8_string() + "\n");

  toggleOrigins();
  EXPECT_EQ(backgroundRanges(), Ranges{}) << "the view goes with its mark";
  toggleOrigins();

  // A click into the marked run makes its style the one typed text takes.
  view().pointAt(positions[1]);
  view().output().SetInsertionPoint(firstRun.start + 1);
  view().output().SetDefaultStyleToCursorStyle();
  view().output().WriteText("typed");
  view().pointOutside();
  EXPECT_EQ(backgroundRanges(), Ranges{}) << "what was typed into the run goes with its mark";
  view().generate("God");
  EXPECT_EQ(backgroundRanges(), Ranges{}) << "text written later does not take the mark";
}

TEST_F(WordOriginsTest, PointingOrSelectingShowsThePassagesLongestCopiedRun) {
  showOrigins();
  const GeneratedPassage walk = expectedWalk();
  view().generate("God");
  EXPECT_EQ(view().copiedRunLabel(), ui::kPointAtPassageText);

  const CopiedRun run = longestRunOf(walk);
  ASSERT_GT(run.length, 1u);
  const std::u16string firstCopied = *memory().tokenOf(walk.words[run.passageStart]);
  const wxString expected = wxString::Format("Longest copied run: %zu tokens, from line %zu of the corpus: \"",
                                             run.length, run.line);

  view().pointAt(tokenPositions(walk)[1]);
  EXPECT_TRUE(view().copiedRunLabel().StartsWith(expected)) << view().copiedRunLabel();
  EXPECT_EQ(memory().corpus()[run.corpusToken], firstCopied) << "the excerpt starts where the run does";
  EXPECT_TRUE(view().copiedRunLabel().Contains(ui::toWx(firstCopied).Strip(wxString::both)));

  choose("Data", "Clear Data");
  view().pointAt(3);
  EXPECT_EQ(view().copiedRunLabel(), ui::kNoCorpusText);

  loadCorpusFile(memory(), samplePath(), false);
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
  settings().maxCopiedRun = 1;  // every walk of Genesis copies more than one token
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
  settings().maxCopiedRun = 12;
  CorpusIndex index;
  index.add(memory().corpus());
  index.build();
  RandomSources random(3);
  const GeneratedText kept = generateText(memory(), random, settings(), u"God", u"", GenerationOptions{.corpus = &index});
  ASSERT_FALSE(kept.copyLimitUnmet);
  ASSERT_LE(kept.passages.at(0).copy->longest.length, 12u);

  view().random().seed(3);
  view().generate("God");
  EXPECT_TRUE(prompts.told.empty());
  EXPECT_EQ(view().outputText(), ui::toWx(kept.text) + "\n");
}

TEST_F(WordOriginsTest, WithoutACorpusTheLimitIsToldOnceAndTheTextWrittenUnchecked) {
  choose("Data", "Clear Data");
  settings().maxCopiedRun = 5;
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
