/*
 * Checks the figures memoryInfo() reports, as text under fixed keys, after a memory is filled by
 * hand, trained, rebuilt or given excluded ids. The small cases pin down rounding, overflow and
 * division by zero with numbers that can be worked out on paper. The last test compares the totals
 * kept up during training with a recount of the whole table.
 */
#include "test_support.h"

#include "persistence/corpus_reader.h"

namespace corvane {
namespace {

using testing::EngineTest;

using Texts = std::vector<std::pair<std::u16string, std::u16string>>;

class StatisticsTest : public EngineTest {
 protected:
  // Compares only the keys listed, so a case may leave out figures it does not care about. A key
  // missing from the map makes at() throw, which fails the test.
  void expectTexts(const Texts& expected) {
    const MemoryInfoMap texts = memoryInfo(memory);
    for (const auto& [key, text] : expected)
      EXPECT_EQ(texts.at(key), text) << "key " << std::string(key.begin(), key.end());
  }
};

TEST_F(StatisticsTest, EmptyMemoryShowsZeros) {
  expectTexts({{u"model_name", u"unnamed"}, {u"total_node", u"0"}, {u"total_cons", u"0"}, {u"avg_ftop", u"0"},
               {u"avg_count", u"0"}, {u"avg_thresh", u"0"}, {u"max_thresh", u"0"}, {u"mem_size", u"0 MB"},
               {u"data_load", u"0"}});
  // Nine keys are listed above, so this shows that no other key is reported.
  EXPECT_EQ(memoryInfo(memory).size(), 9u);
}

TEST_F(StatisticsTest, AbcabcMemory) {
  trainCorpus(testing::lettersCorpus(u"abcabc"));
  // Three words, three pairs and three triples: 3 + 6 + 9 = 18.
  EXPECT_EQ(memory.statistics().orderSum, 18);
  EXPECT_EQ(memory.statistics().activationSum, 15);
  EXPECT_EQ(memory.statistics().linkCount, 6);
  // Connections are two per neuron plus the links: 2 * 9 + 6 = 24, and 24/9 rounds up to 3. The
  // mean activation 15/9 truncates to 1.
  expectTexts({{u"total_node", u"9"}, {u"total_cons", u"24"}, {u"avg_ftop", u"3"}, {u"avg_count", u"1"},
               {u"avg_thresh", u"2"}, {u"max_thresh", u"3"}, {u"mem_size", u"0 MB"}, {u"data_load", u"6"}});
}

TEST_F(StatisticsTest, ThreeWordNeuronsWithoutLinks) {
  for (auto word : {u"x", u"y", u"z"}) memory.addWordNeuron(word);
  expectTexts({{u"total_node", u"3"}, {u"total_cons", u"6"}, {u"avg_ftop", u"2"}, {u"avg_count", u"1"},
               {u"avg_thresh", u"1"}, {u"max_thresh", u"1"}, {u"mem_size", u"0 MB"}});
}

TEST_F(StatisticsTest, AveragesTruncateAndConnectionsRoundUp) {
  NeuronId a = memory.addWordNeuron(u"a");
  NeuronId b = memory.addWordNeuron(u"b");
  NeuronId ab = memory.createNeuron(a, b, b);  // activations 1, 1, 1; one link over three neurons
  memory.raiseActivation(ab);                  // activations 1, 1, 2
  expectTexts({{u"avg_count", u"1"}, {u"avg_ftop", u"3"}});  // 4/3 truncates; ceil(7/3)
  memory.setExcludedIds({0});            // one link over two counted neurons: ceil(5/2)
  // The activation sum still includes the excluded neuron, so the average is 4/2 = 2.
  expectTexts({{u"total_node", u"2"}, {u"avg_ftop", u"3"}, {u"avg_count", u"2"}});
}

// No neuron is left to divide by, so the averages must come out as 0. The highest order is still
// taken over all neurons, excluded or not.
TEST_F(StatisticsTest, AllNeuronsExcludedGivesZeroAveragesButKeepsMaxOrder) {
  NeuronId a = memory.addWordNeuron(u"a");
  NeuronId b = memory.addWordNeuron(u"b");
  memory.createNeuron(a, b, b);
  memory.setExcludedIds({0, 1, 2});
  expectTexts({{u"total_node", u"0"}, {u"avg_ftop", u"0"}, {u"avg_count", u"0"}, {u"avg_thresh", u"0"},
               {u"max_thresh", u"2"}});
}

TEST_F(StatisticsTest, SizeEstimateReachesOneMegabyteAt17858Neurons) {
  // The second character differs for each i and stays below the surrogate range, so all the names
  // are distinct.
  for (int i = 0; i < 17857; ++i) memory.addWordNeuron(u"w" + std::u16string(1, static_cast<char16_t>(0x100 + i)));
  expectTexts({{u"mem_size", u"0 MB"}});
  memory.addWordNeuron(u"last");
  expectTexts({{u"mem_size", u"1 MB"}});
}

TEST_F(StatisticsTest, LargeActivationSumsWrapButAveragesStayExact) {
  NeuronId a = memory.addWordNeuron(u"a");
  NeuronId b = memory.addWordNeuron(u"b");
  memory.createNeuron(a, b, b);
  // Three neurons whose activations add up past 2^31.
  rebuildModel([](MemoryBuilder& b) {
    for (Neuron& n : b.records()) n.activation = 1'000'000'000;
  });
  // The sum wraps to -1294967296. The average below is still 10^9, so it cannot come from this
  // wrapped value.
  EXPECT_EQ(memory.statistics().activationSum, static_cast<std::int32_t>(3'000'000'000u));
  expectTexts({{u"avg_count", u"1000000000"}});
}

// The running totals must give what a full pass over the table gives.
TEST_F(StatisticsTest, IncrementalTotalsEqualAFullRecountOnARealCorpus) {
  loadCorpusFile(memory, testing::genesisPath(), false);
  settings.threshold = 2;
  trainCorpus(memory.corpus());
  const StatisticTotals kept = memory.totals();
  const StatisticTotals counted = countTotals(memory);
  EXPECT_EQ(kept.orderSum, counted.orderSum);
  EXPECT_EQ(kept.activationSum, counted.activationSum);
  EXPECT_EQ(kept.linkCount, counted.linkCount);
  EXPECT_EQ(kept.maxOrder, counted.maxOrder);
  // Makes sure that training built chains longer than triples, so the totals compared come from
  // more than a trivial model.
  EXPECT_GT(counted.maxOrder, 3);
}

}  // namespace
}  // namespace corvane
