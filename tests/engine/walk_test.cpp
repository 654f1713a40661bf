#include "engine/walk.h"

#include <cstdlib>
#include <map>

#include "generation_fixtures.h"

namespace corvane {
namespace {

using testing::AbcMemory;
using testing::EngineTest;
using testing::GenesisMemory;
using testing::lettersCorpus;
using Ids = std::vector<NeuronId>;

TEST_F(EngineTest, FindWordIsExactAndNeverAddsEntries) {
  trainCorpus(tokenizeToCorpus(u"God said"));
  const NeuronId god = memory.findWord(u"God");
  const NeuronId space = memory.findWord(u" ");
  const struct {
    std::u16string token;
    NeuronId expected;
  } cases[] = {
      {u"God", god}, {u" ", space}, {u"god", kNoNeuron}, {u"God ", kNoNeuron}, {u"", kNoNeuron}, {u"God said", kNoNeuron},
  };
  for (const auto& row : cases)
    EXPECT_EQ(memory.findWord(row.token), row.expected) << std::string(row.token.begin(), row.token.end());
  EXPECT_EQ(memory.vocabulary.size(), 3u);
}

TEST_F(AbcMemory, WalkBacksOffWhereAContextHasNoContinuation) {
  EXPECT_EQ(walkFrom(memory, random, a, 5, false), (Ids{a, b, c, a, b, c}));
}

TEST_F(AbcMemory, WalkEmitsTheStartOnlyWhenItIsAWord) {
  const struct {
    NeuronId start;
    std::int32_t steps;
    Ids expected;
  } cases[] = {
      {a, 0, {a}},       {a, -3, {a}},      {abc, 0, {}},      {abc, 2, {a, b}},
      {cab, 1, {c}},     {c, 3, {c, a, b, c}},
  };
  for (const auto& row : cases)
    EXPECT_EQ(walkFrom(memory, random, row.start, row.steps, false), row.expected) << row.start << " " << row.steps;
}

TEST_F(EngineTest, WalkEndsWhereNoShorterContextContinues) {
  // a b c d: nothing follows d, so cd, bcd and d itself are dead ends.
  trainCorpus(lettersCorpus(u"abcd"));
  enum : NeuronId { a, b, c, d, ab, bc, cd, abc, bcd };
  ASSERT_EQ(memory.neurons.size(), 9u);
  const struct {
    NeuronId start;
    Ids expected;
  } cases[] = {{a, {a, b, c, d}}, {d, {d}}, {cd, {}}, {bcd, {}}};
  for (const auto& row : cases) EXPECT_EQ(walkFrom(memory, random, row.start, 10, false), row.expected) << row.start;
}

// Walks run together must be the walks run one after another and leave the
// engine where those leave it, also where some end early (a word nothing
// follows) so that the walks after them start elsewhere on the numbers drawn.
TEST_F(EngineTest, WalksRunTogetherAreTheWalksRunInTurn) {
  trainCorpus(tokenizeToCorpus(readCorpusText(testing::genesisPath()) + u" Zyzzyva"));
  const NeuronId deadEnd = memory.findWord(u"Zyzzyva");
  ASSERT_EQ(memory.at(deadEnd).links.count, 0u);
  Ids starts;
  for (std::size_t id = 0; id < memory.neurons.size(); id += 97) {
    starts.push_back(static_cast<NeuronId>(id));
    if (starts.size() % 5 == 0) starts.push_back(deadEnd);
  }
  for (const std::int32_t steps : {0, 1, 20}) {
    SCOPED_TRACE(steps);
    for (const Ids& someStarts : {starts, Ids{}, Ids{deadEnd, deadEnd, 7}}) {
      random.walk.seed(11);
      std::vector<Ids> inTurn;
      std::vector<TokenOrders> ordersInTurn(someStarts.size());
      for (std::size_t k = 0; k < someStarts.size(); ++k)
        inTurn.push_back(walkFrom(memory, random, someStarts[k], steps, WalkOptions{.orders = &ordersInTurn[k]}));
      const auto nextInTurn = random.walk.get()();
      random.walk.seed(11);
      std::vector<TokenOrders> orders;
      EXPECT_EQ(walkEachFrom(memory, random.walk, someStarts, steps, &orders), inTurn);
      EXPECT_EQ(orders, ordersInTurn);
      EXPECT_EQ(random.walk.get()(), nextInTurn);
    }
  }
}

TEST_F(AbcMemory, OnlyAnAdventurousWalkDrawsFromRand) {
  for (bool adventurous : {false, true}) {
    random.seed(99);
    walkFrom(memory, random, a, 5, adventurous);
    const int next = random.classic.next();
    random.seed(99);
    for (int draw = 0; draw < (adventurous ? 5 : 0); ++draw) random.classic.next();
    EXPECT_EQ(next, random.classic.next()) << "adventurous " << adventurous;
  }
}

TEST_F(EngineTest, AdventurousWalkNowAndThenBacksOffToAContextThatBranches) {
  // "w x a" goes on only with b, "x a" with b or c, "a" also with d. The
  // coin (about one step in ten) leads back to "x a" and so now and then to
  // c, but never past "x a", the first context that branches, to d.
  trainCorpus(lettersCorpus(u"wxabwxabyxacyxaczadzad"));
  const NeuronId w = memory.findWord(u"w");
  std::map<std::u16string, int> plain, adventurous;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    random.seed(seed);
    ++plain[decodeTokens(memory, walkFrom(memory, random, w, 3, false))];
    ++adventurous[decodeTokens(memory, walkFrom(memory, random, w, 3, true))];
  }
  EXPECT_EQ(plain, (std::map<std::u16string, int>{{u"wxab", 1000}}));
  EXPECT_EQ(adventurous.count(u"wxad"), 0u);
  EXPECT_GT(adventurous[u"wxac"], 50);
  EXPECT_LT(adventurous[u"wxac"], 150);
}

TEST_F(EngineTest, AdventurousWalkEndsWhereBackingOffFindsNoContinuation) {
  // a b a b b a b a with threshold 1: "b a b" goes on only with a, and its
  // suffix "a b" never grew a continuation. Backing off on the coin reaches
  // "a b", and the walk ends there without emitting anything.
  settings.threshold = 1;
  trainCorpus(lettersCorpus(u"ababbaba"));
  const NeuronId ba = memory.findContinuation(memory.findWord(u"b"), memory.findWord(u"a"));
  const NeuronId bab = memory.findContinuation(ba, memory.findWord(u"b"));
  ASSERT_NE(bab, kNoNeuron);
  ASSERT_TRUE(memory.linksOf(memory.at(bab).suffix).empty());
  int plainEnded = 0;
  int adventurousEnded = 0;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    random.seed(seed);
    plainEnded += walkFrom(memory, random, bab, 1, false).empty();
    adventurousEnded += walkFrom(memory, random, bab, 1, true).empty();
  }
  EXPECT_EQ(plainEnded, 0);
  EXPECT_GT(adventurousEnded, 50);
  EXPECT_LT(adventurousEnded, 150);
}

TEST_F(AbcMemory, DecodeJoinsTokensAndSkipsIdsWithoutOne) {
  const struct {
    Ids ids;
    std::u16string expected;
  } cases[] = {{{}, u""}, {{a, b, c, a}, u"abca"}, {{a, abc, 999, c}, u"ac"}};
  for (const auto& row : cases) EXPECT_EQ(decodeTokens(memory, row.ids), row.expected);
  EXPECT_EQ(memory.vocabulary.size(), 3u);
}

TEST_F(GenesisMemory, WalksOnlyJoinTokensThatFollowedEachOtherInTraining) {
  constexpr std::int32_t kSteps = 200;
  random.seed(301);
  for (std::size_t i = 0; i < memory.vocabulary.size(); i += 40) {
    const NeuronId start = memory.wordNeuronIds[i];
    for (bool adventurous : {false, true}) {
      const Ids walk = walkFrom(memory, random, start, kSteps, adventurous);
      ASSERT_FALSE(walk.empty());
      EXPECT_EQ(walk.front(), start);
      EXPECT_LE(walk.size(), std::size_t{kSteps} + 1);
      EXPECT_TRUE(testing::neighboursWereTrained(memory, walk)) << "adventurous " << adventurous;
    }
  }
}

TEST_F(GenesisMemory, SeedingRepeatsTheWalk) {
  const NeuronId god = memory.findWord(u"God");
  random.seed(7);
  const Ids first = walkFrom(memory, random, god, 200, true);
  random.seed(7);
  EXPECT_EQ(walkFrom(memory, random, god, 200, true), first);
  random.seed(8);
  EXPECT_NE(walkFrom(memory, random, god, 200, true), first);
}

// From a, the contexts are a, ab, abc, then each time a context of order
// 2 after backing off: abc to bc, bca to ca, cab to ab.
TEST_F(AbcMemory, EachTokenCarriesTheOrderOfTheContextThatChoseIt) {
  const struct {
    NeuronId start;
    std::int32_t steps;
    TokenOrders expected;
  } cases[] = {{a, 5, {0, 1, 2, 2, 2, 2}}, {c, 3, {0, 1, 2, 2}}, {abc, 2, {2, 2}}, {a, 0, {0}}, {abc, 0, {}}};
  for (const auto& row : cases) {
    TokenOrders orders{99};  // replaced, not appended to
    walkFrom(memory, random, row.start, row.steps, WalkOptions{.orders = &orders});
    EXPECT_EQ(orders, row.expected) << row.start << " " << row.steps;
  }
}

TEST_F(GenesisMemory, OrdersNameContextsOfTheMemoryAndChangeNoWalk) {
  const WalkOptions kinds[] = {{}, {.adventurous = true}, {.wideAttention = true}};
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const NeuronId start = memory.wordNeuronIds[seed * 97 % memory.wordNeuronIds.size()];
    for (const WalkOptions& kind : kinds) {
      random.seed(seed);
      const Ids plain = walkFrom(memory, random, start, 200, kind);
      random.seed(seed);
      TokenOrders orders;
      WalkOptions withOrders = kind;
      withOrders.orders = &orders;
      EXPECT_EQ(walkFrom(memory, random, start, 200, withOrders), plain);
      EXPECT_TRUE(testing::ordersNameContextsOfTheMemory(memory, plain, orders)) << seed;
    }
  }
}

// After "a", the corpus "a c0 a c1 ... a c(n-1)" went on with each of n
// words: n = 2 reads a short link list through its lastWords, n = 70 asks
// the continuation index for each recent token.
class WideAttentionTest : public EngineTest {
 protected:
  void train(int continuations) {
    Corpus corpus;
    for (int k = 0; k < continuations; ++k) {
      const std::string number = std::to_string(k);
      corpus.append(u"a");
      corpus.append(u"c" + std::u16string(number.begin(), number.end()));
    }
    trainCorpus(corpus);
    a = memory.findWord(u"a");
    c0 = memory.findWord(u"c0");
    c1 = memory.findWord(u"c1");
    ASSERT_EQ(memory.linksOf(a).size(), static_cast<std::size_t>(continuations));
  }
  // How often, in `seeds` seeded steps from a, c0 follows.
  int timesC0Follows(const WalkOptions& options, std::uint32_t seeds) {
    int count = 0;
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
      random.seed(seed);
      count += walkFrom(memory, random, a, 1, options).back() == c0;
    }
    return count;
  }
  NeuronId a = kNoNeuron, c0 = kNoNeuron, c1 = kNoNeuron;
};

TEST_F(WideAttentionTest, ARecentTokenWeighsFourTimesAsMuch) {
  const struct {
    int continuations;
    std::uint32_t seeds;
    double expected;  // times c0 follows when it is recent
  } cases[] = {{2, 1000, 1000 * 4.0 / 5}, {70, 4000, 4000 * 4.0 / 73}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.continuations);
    memory = Memory();  // each case starts from an empty model
    train(row.continuations);
    const Ids justC0{c0};
    EXPECT_NEAR(timesC0Follows({.wideAttention = true, .before = justC0}, row.seeds), row.expected, row.expected / 8);
    EXPECT_NEAR(timesC0Follows({.before = justC0}, row.seeds), row.seeds / row.continuations,
                row.seeds / row.continuations / 3.0);
  }
}

TEST_F(WideAttentionTest, WhereNoneOrEveryContinuationIsRecentTheDrawsAreAPlainWalks) {
  train(2);
  Ids longAgo{c0};
  longAgo.insert(longAgo.end(), kRecentTokens, a);  // c0 has left the last 64 tokens
  const Ids both{c0, c1};
  const int plain = timesC0Follows({}, 1000);
  EXPECT_EQ(timesC0Follows({.wideAttention = true, .before = both}, 1000), plain);
  EXPECT_EQ(timesC0Follows({.wideAttention = true, .before = longAgo}, 1000), plain);
}

// Counted over whole walks: with wide attention, more of the words written
// are words written among the 64 tokens before.
TEST_F(GenesisMemory, WideAttentionRepeatsRecentWordsMoreOften) {
  const NeuronId god = memory.findWord(u"God");
  const auto repeatedShare = [&](bool wideAttention) {
    std::size_t words = 0, repeated = 0;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      random.seed(seed);
      const Ids walk = walkFrom(memory, random, god, 200, WalkOptions{.wideAttention = wideAttention});
      for (std::size_t i = 1; i < walk.size(); ++i) {
        if (isDelimiter((*memory.tokenOf(walk[i]))[0])) continue;
        ++words;
        const auto recent = walk.begin() + static_cast<std::ptrdiff_t>(i - std::min(i, kRecentTokens));
        repeated += std::find(recent, walk.begin() + static_cast<std::ptrdiff_t>(i), walk[i]) !=
                    walk.begin() + static_cast<std::ptrdiff_t>(i);
      }
    }
    return static_cast<double>(repeated) / static_cast<double>(words);
  };
  const double off = repeatedShare(false), on = repeatedShare(true);
  EXPECT_GT(on, off + 0.05) << "off " << off << ", on " << on;
}

}  // namespace
}  // namespace corvane
