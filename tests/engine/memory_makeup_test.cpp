/*
 * Trains a small memory on a repetitive letter string and checks the views that describe its
 * contents: the count of neurons per order, the tokens behind a neuron and the list of highest
 * activations. Expected values come from the raw text, the neuron table or the memory's own
 * statistics, so two independent routes must agree. The fixture trains before each test, and a
 * test that excludes neurons or clears the memory does so on that trained state.
 */
#include "engine/memory_makeup.h"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/walk.h"
#include "test_support.h"

namespace corvane {
namespace {

using testing::EngineTest;

// Repeats enough to grow neurons of order 3 and more at threshold 0.
const std::u16string kLetters = u"abracadabraabracadabracadabrabracadabraabracadabra";

class MemoryMakeupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trainCorpus(testing::lettersCorpus(kLetters));
  }
};

// Counts different substrings, overlaps included: "abab" with length 2 yields ab, ba, ab, so 2. A
// length beyond the text gives 0, since the bound adds to i instead of subtracting from an
// unsigned size.
std::int64_t distinctRuns(const std::u16string& text, std::size_t length) {
  std::set<std::u16string> runs;
  for (std::size_t i = 0; i + length <= text.size(); ++i) runs.insert(text.substr(i, length));
  return static_cast<std::int64_t>(runs.size());
}

TEST_F(MemoryMakeupTest, HistogramCountsEveryNeuronByOrder) {
  const std::vector<OrderCount> histogram = orderHistogram(memory);
  ASSERT_GE(histogram.size(), 3u) << "the corpus should grow neurons beyond pairs";
  // Word neurons are the distinct letters, two-token neurons the distinct pairs.
  EXPECT_EQ(histogram[0].order, 1);
  // kLetters holds a, b, r, c and d, so 5 here; its pairs ab, br, ra, ac, ca, ad, da and aa make 8
  // below.
  EXPECT_EQ(histogram[0].neurons, distinctRuns(kLetters, 1));
  EXPECT_EQ(histogram[1].order, 2);
  EXPECT_EQ(histogram[1].neurons, distinctRuns(kLetters, 2));

  std::int64_t neurons = 0, orderSum = 0;
  for (const OrderCount& entry : histogram) {
    EXPECT_GT(entry.neurons, 0);
    neurons += entry.neurons;
    // Each entry stands for that many neurons of one order, so 8 pairs add 16 to the sum.
    orderSum += entry.neurons * entry.order;
  }
  EXPECT_EQ(neurons, memory.statistics().neuronCount);
  EXPECT_EQ(orderSum, memory.statistics().orderSum);
  EXPECT_EQ(histogram.back().order, memory.statistics().maxOrder);
  EXPECT_TRUE(std::is_sorted(histogram.begin(), histogram.end(),
                             [](const OrderCount& a, const OrderCount& b) { return a.order < b.order; }));
}

TEST_F(MemoryMakeupTest, ExcludedNeuronsAreLeftOut) {
  const std::int64_t before = orderHistogram(memory)[0].neurons;
  memory.setExcludedIds({0});  // a word neuron
  const std::vector<OrderCount> histogram = orderHistogram(memory);
  EXPECT_EQ(histogram[0].neurons, before - 1);
  std::int64_t neurons = 0;
  for (const OrderCount& entry : histogram) neurons += entry.neurons;
  EXPECT_EQ(neurons, memory.statistics().neuronCount);
  // Asking for as many entries as there are neurons rules out that id 0 is missing merely because
  // the list was cut short.
  for (const ActiveNeuron& neuron : mostActivated(memory, memory.neurons.size())) EXPECT_NE(neuron.id, 0);
}

TEST_F(MemoryMakeupTest, EveryNeuronStandsForARunOfTheCorpus) {
  for (const Neuron& neuron : memory.neurons) {
    const std::vector<NeuronId> words = neuronTokens(memory, neuron.id);
    ASSERT_EQ(words.size(), static_cast<std::size_t>(neuron.order)) << "neuron " << neuron.id;
    // A word neuron is its own token; a longer one ends in its lastWord.
    EXPECT_EQ(words.back(), neuron.order == 1 ? neuron.id : neuron.lastWord);
    const std::u16string text = decodeTokens(memory, words);
    EXPECT_NE(kLetters.find(text), std::u16string::npos) << "neuron " << neuron.id;
  }
}

TEST_F(MemoryMakeupTest, TopListHoldsTheHighestActivationsFirst) {
  std::vector<std::int32_t> all;
  for (const Neuron& neuron : memory.neurons) all.push_back(neuron.activation);
  std::sort(all.begin(), all.end(), std::greater<>());

  // The last count exceeds the number of neurons, so the list must stop at what exists.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, all.size() + 3}) {
    SCOPED_TRACE(count);
    const std::vector<ActiveNeuron> top = mostActivated(memory, count);
    ASSERT_EQ(top.size(), std::min(count, all.size()));
    for (std::size_t k = 0; k < top.size(); ++k) {
      EXPECT_EQ(top[k].activation, all[k]);
      const Neuron& neuron = memory.at(top[k].id);
      EXPECT_EQ(top[k].activation, neuron.activation);
      EXPECT_EQ(top[k].order, neuron.order);
      EXPECT_EQ(top[k].text.size(), static_cast<std::size_t>(neuron.order));  // one letter per token
      // Equal activations are ordered by ascending id, which keeps the list deterministic.
      if (k > 0 && top[k].activation == top[k - 1].activation) {
        EXPECT_LT(top[k - 1].id, top[k].id);
      }
    }
  }
}

TEST_F(MemoryMakeupTest, EmptyMemoryHasNoOrdersAndNoTopList) {
  memory.clear();
  EXPECT_TRUE(orderHistogram(memory).empty());
  EXPECT_TRUE(mostActivated(memory, 10).empty());
  // A zero total must give 0, not the NaN of 0/0.
  EXPECT_EQ(sharePercent(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(sharePercent(1, 4), 25.0);
}

}  // namespace
}  // namespace corvane
