#include "test_support.h"

namespace corvane {
namespace {

using testing::EngineTest;

class MemoryTest : public EngineTest {};

TEST_F(MemoryTest, StartsEmptyAndUnnamed) {
  EXPECT_TRUE(memory.neurons.empty());
  EXPECT_EQ(memory.name(), u"unnamed");
  const Statistics s = memory.statistics();
  for (std::int32_t statistic : {s.neuronCount, s.linkCount, s.orderSum, s.activationSum, s.avgConnection, s.avgOrder,
                                 s.maxOrder, s.avgActivation})
    EXPECT_EQ(statistic, 0);
}

TEST_F(MemoryTest, WordNeuronsAreRegisteredInAllFourPlaces) {
  NeuronId a = memory.addWordNeuron(u"alpha");
  NeuronId b = memory.addWordNeuron(u"beta");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(memory.findWord(u"beta"), 1);
  EXPECT_EQ(*memory.tokenOf(0), u"alpha");
  EXPECT_EQ(memory.vocabulary, (std::vector<std::u16string>{u"alpha", u"beta"}));
  EXPECT_EQ(memory.wordNeuronIds, (std::vector<NeuronId>{0, 1}));
}

// The word maps grow through several sizes while composite neurons take ids
// between the words; every word stays findable both ways, and nothing else is.
TEST_F(MemoryTest, WordMapsFindEveryWordBothWaysAsTheyGrow) {
  std::vector<std::u16string> tokens;
  std::vector<NeuronId> ids;
  for (int i = 0; i < 5000; ++i) {
    std::u16string token = u"token number " + std::u16string(i % 7, u'x');
    for (char digit : std::to_string(i)) token += static_cast<char16_t>(digit);
    tokens.push_back(token);
    ids.push_back(memory.addWordNeuron(tokens.back()));
    if (i > 0 && i % 3 == 0) memory.createNeuron(ids[i - 1], ids[i], ids[i]);
  }
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    ASSERT_EQ(memory.findWord(tokens[k]), ids[k]) << k;
    ASSERT_EQ(*memory.tokenOf(ids[k]), tokens[k]) << k;
  }
  EXPECT_EQ(memory.findWord(u"token number x5000"), kNoNeuron);
  EXPECT_EQ(memory.findWord(u""), kNoNeuron);
  EXPECT_EQ(memory.tokenOf(ids[3] + 1), nullptr);  // a composite neuron
  EXPECT_EQ(memory.tokenOf(static_cast<NeuronId>(memory.neurons.size())), nullptr);
  EXPECT_EQ(derivedStateMismatch(memory), "");
}

// A list changes form as it grows: held in place at one link, a block from
// two, indexed past eight. Every form must keep the order and find every link.
TEST_F(MemoryTest, CreateNeuronAppendsToThePrefixLinksInOrder) {
  NeuronId a = memory.addWordNeuron(u"a");
  std::vector<NeuronId> words, made;
  for (int i = 0; i < 20; ++i)
    words.push_back(memory.addWordNeuron(u"w" + std::u16string(1, static_cast<char16_t>(u'a' + i))));
  EXPECT_EQ(memory.findContinuation(a, words[0]), kNoNeuron);
  for (NeuronId w : words) {
    made.push_back(memory.createNeuron(a, w, w));
    SCOPED_TRACE(std::to_string(made.size()) + " links");
    auto links = memory.linksOf(a);
    ASSERT_EQ(std::vector<NeuronId>(links.begin(), links.end()), made);
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(memory.findContinuation(a, words[i]), made[i]);
    EXPECT_EQ(memory.findContinuation(a, a), kNoNeuron);
  }
  EXPECT_EQ(memory.at(made.back()).order, 2);
}

TEST_F(MemoryTest, ClearMemoryKeepsCorpusAndExcludedIdsAndForgetsTheName) {
  memory.replaceCorpus(testing::lettersCorpus(u"abc"));
  memory.rename(u"mine");
  memory.addWordNeuron(u"a");
  memory.setExcludedIds({0});
  memory.clear();
  EXPECT_TRUE(memory.neurons.empty());
  EXPECT_EQ(memory.findWord(u"a"), kNoNeuron);
  EXPECT_EQ(memory.tokenOf(0), nullptr);
  EXPECT_EQ(memory.name(), u"unnamed");
  EXPECT_EQ(memory.corpus().size(), 3u);
  EXPECT_EQ(memory.excludedIds.size(), 1u);
  EXPECT_EQ(memoryInfo(memory).at(u"data_load"), u"3");
}

// A table filled while the pages ahead of it are committed on another
// thread holds exactly what was written, and each owner stops its worker
// when it goes, in whatever state the worker is.
TEST(CommitAheadTest, LeavesTheContentsAloneAndStopsWithItsOwner) {
  constexpr std::size_t kStep = kLargePage / sizeof(std::uint32_t) / 2;
  for (int round = 0; round < 3; ++round) {
    LargeTable<std::uint32_t> table;
    table.reserve(std::size_t{8} << 20);  // 32 MiB: a mapping of its own
    {
      CommitAhead ahead;
      while (table.size() < table.capacity()) {
        for (std::size_t k = 0; k < kStep; ++k) table.push_back(static_cast<std::uint32_t>(table.size() * 2654435761u));
        ahead.request(table.data() + table.size(), table.data() + std::min(table.capacity(), table.size() + 4 * kStep));
      }
    }
    for (std::size_t k = 0; k < table.size(); ++k)
      if (table[k] != static_cast<std::uint32_t>(k * 2654435761u)) FAIL() << "value " << k << " changed";
  }
}

}  // namespace
}  // namespace corvane
