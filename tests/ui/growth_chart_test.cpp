// The growth chart: its axis scales, and the series the window keeps from
// the worker's per-batch figures across runs, a cleared and a loaded memory().
#include <cmath>

#include <wx/richtext/richtextctrl.h>

#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "ui/widgets/chart_axis.h"
#include "ui/widgets/growth_chart.h"
#include "window_fixture.h"

namespace corvane::testing {
namespace {

using ui::GrowthPoint;

// The memory's figures from a full pass over its neuron table, not from the
// running totals the window reads.
GrowthPoint countedFigures(const Memory& memory, std::int64_t tokens) {
  const StatisticTotals counted = countTotals(memory);
  const auto neurons = static_cast<std::int64_t>(memory.neurons.size());
  return {.tokens = tokens,
          .neurons = neurons,
          .links = counted.linkCount,
          .avgOrder = static_cast<double>(counted.orderSum) / static_cast<double>(neurons)};
}

TEST(ChartAxisTest, TicksAreRoundStepsFromZeroPastTheLargestValue) {
  struct Case {
    double largest;
    int maxIntervals;
    double step, top;
  };
  const Case cases[] = {
      {0, 4, 1, 1},                    // empty axis
      {-3, 4, 1, 1},                   // nothing to show either
      {1, 4, 0.5, 1},                  // 0.25 rounds up to 0.5
      {0.6, 3, 0.2, 0.6},              // a top on a tick, despite 0.6 / 0.2 in doubles
      {5.3, 4, 2, 6},                  // 1.3 rounds up to 2
      {10, 5, 2, 10},                  // exactly five steps
      {681460, 4, 200000, 800000},     // the neurons of the King James Version
      {1660370, 8, 500000, 2000000},   // its tokens
      {999, 1, 1000, 1000},            // a single interval
      {7, 0, 10, 10},                  // at least one interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.largest << " in " << c.maxIntervals);
    const ui::AxisTicks ticks = ui::axisTicks(c.largest, c.maxIntervals);
    EXPECT_DOUBLE_EQ(ticks.step, c.step);
    EXPECT_DOUBLE_EQ(ticks.top, c.top);
    EXPECT_LE(ticks.intervals(), std::max(1, c.maxIntervals));
    EXPECT_GE(ticks.top, c.largest);
  }
}

TEST(ChartAxisTest, TickLabelsAreShortAndExact) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},       {0.2 * 3, "0.6"}, {2.5, "2.5"},   {800, "800"},      {1000, "1k"},
      {1500, "1.5k"}, {200000, "200k"}, {1e6, "1M"},    {1250000, "1.25M"}, {1.2e6, "1.2M"},
      {3e9, "3B"},    {999.999, "1000"}, {-0.0, "0"}};
  for (const auto& [value, label] : cases) EXPECT_EQ(ui::tickLabel(value), label) << value;
}

// The figures after each batch as the engine alone gives them: `runs`
// passes over `corpus` that continue the memory as it stands, the tokens
// counted from 0 across the passes.
std::vector<GrowthPoint> figuresPerBatch(Memory& memory, const Corpus& corpus, int runs) {
  std::vector<GrowthPoint> figures;
  std::int64_t tokensBefore = 0;
  memory.replaceCorpus(corpus);
  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(corpus.size()));
  for (int run = 0; run < runs; ++run) {
    for (const TrainingBatch& batch : batches) {
      trainBatch(memory, trainingOptionsOf(defaultSettings), batch.begin, batch.end);
      figures.push_back(countedFigures(memory, tokensBefore + batch.end));
    }
    tokensBefore += batches.back().end;
  }
  return figures;
}

class GrowthChartTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    loadCorpusFile(memory(), samplePath(), false);
    corpus = memory().corpus();
  }
  void train() {
    prompts.told.clear();
    choose("Memory", "Train Model");
    waitForRunEnd();
  }
  const std::vector<GrowthPoint>& chartPoints() const { return view().chart().series().points(); }

  Corpus corpus;
};

TEST_F(GrowthChartTest, ARunChartsTheFiguresOfEveryBatchAndTheNextRunContinuesThem) {
  const std::vector<GrowthPoint> expected = figuresPerBatch(memory(), corpus, 2);
  ASSERT_GT(expected.size(), 4u) << "the sample trains in several batches";
  resetEngine();
  memory().replaceCorpus(corpus);
  EXPECT_TRUE(chartPoints().empty()) << "a new memory has no growth yet";

  train();
  EXPECT_EQ(chartPoints(), std::vector<GrowthPoint>(expected.begin(), expected.begin() + expected.size() / 2));
  train();
  EXPECT_EQ(chartPoints(), expected);
}

TEST_F(GrowthChartTest, ClearingRestartsTheSeriesAndALoadedMemoryStartsItFromItsFigures) {
  TempFolder folder;
  const std::string file = (folder.path() / "genesis.mem").string();
  trainCorpus(corpus);
  ASSERT_EQ(saveMemory(memory(), file), 1);
  const GrowthPoint loaded = countedFigures(memory(), 0);
  const std::vector<GrowthPoint> afterLoad = figuresPerBatch(memory(), corpus, 1);

  resetEngine();
  memory().replaceCorpus(corpus);
  train();
  ASSERT_FALSE(chartPoints().empty());
  prompts.answers.push_back("Discard");
  choose("Memory", "Clear Model");
  EXPECT_TRUE(chartPoints().empty());

  view().loadModelFrom(toWxPath(folder.path() / "missing.mem"));
  EXPECT_TRUE(chartPoints().empty()) << "a failed load leaves the chart as it was";
  view().loadModelFrom(wxString::FromUTF8(file));
  ASSERT_EQ(chartPoints(), std::vector<GrowthPoint>{loaded});
  train();
  std::vector<GrowthPoint> expected{loaded};
  expected.insert(expected.end(), afterLoad.begin(), afterLoad.end());
  EXPECT_EQ(chartPoints(), expected);
}

TEST_F(GrowthChartTest, SitsBetweenTheOutputAndTheControlsAtTheirWidth) {
  const wxRect output = view().output().GetScreenRect(), chart = view().chart().GetScreenRect();
  const wxRect controls = view().controlsPanel().GetScreenRect();
  EXPECT_GT(chart.y, output.GetBottom());
  EXPECT_LT(chart.GetBottom(), controls.y);
  EXPECT_EQ(chart.width, output.width);
  EXPECT_GE(chart.height, 150);
  EXPECT_GE(output.height, 550) << "the output area keeps its room at the window's size";
}

// How many pixels of `image` lie within `tolerance` of `colour` in every channel.
int pixelsNear(const wxImage& image, const wxColour& colour, int tolerance) {
  int count = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
          std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
          std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
        ++count;
  return count;
}

TEST_F(GrowthChartTest, IsDrawnInTheOutputStyleAndReadableInAnyOfThem) {
  trainCorpus(corpus);
  view().chart().append({countedFigures(memory(), 100000)});
  struct Case {
    std::optional<wxColour> text, background;
    wxColour ink;  // what labels and axes must be drawn in
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, view().output().GetForegroundColour()},  // the default style
      {*wxWHITE, wxColour(10, 40, 70), *wxWHITE},
      {wxColour(10, 40, 70), wxColour(10, 40, 70), wxColour(240, 240, 240)},  // unreadable text is replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ink.GetAsString());
    for (const auto& [colour, item] : {std::pair{c.text, "Text Color..."}, std::pair{c.background, "Background Color..."}}) {
      if (!colour) continue;
      prompts.colour = colour;
      choose("Style", item);
    }
    const wxColour background = view().output().GetBackgroundColour();
    wxImage chart;
    screenShows(view().chart().GetScreenRect(), [&](const wxImage& shown) {
      chart = shown;
      const int area = chart.GetWidth() * chart.GetHeight();
      return pixelsNear(chart, background, 0) > area / 2 && pixelsNear(chart, c.ink, 40) > 200;
    });
    const int area = chart.GetWidth() * chart.GetHeight();
    EXPECT_GT(pixelsNear(chart, background, 0), area / 2) << "the output's background";
    EXPECT_GT(pixelsNear(chart, c.ink, 40), 200) << "labels and axes in the text colour";
  }
}

}  // namespace
}  // namespace corvane::testing
