#include "engine/next_words.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "engine/walk.h"
#include "generation_fixtures.h"

namespace corvane {
namespace {

using testing::AbcMemory;
using testing::EngineTest;
using testing::GenesisMemory;
using testing::lettersCorpus;
using testing::trainCorpus;
using Ids = std::vector<NeuronId>;

constexpr double kCoinHeads = 3277.0 / 32768;

// The memory read from its neuron table alone, one neuron after another:
// a context's continuations are the neurons that name it as their prefix,
// in table order (the order they were linked in), and nothing comes from
// its link lists or continuation index.
class TableReading {
 public:
  explicit TableReading(const Memory& m) : m_(m) {
    for (const Neuron& neuron : m.neurons)
      if (neuron.order > 1) continuations_[neuron.prefix].push_back(neuron.id);
  }

  const Ids& continuationsOf(NeuronId context) const {
    const auto found = continuations_.find(context);
    return found == continuations_.end() ? none_ : found->second;
  }

  Ids tokensOf(NeuronId id) const {
    Ids tokens;
    for (; m_.at(id).order > 1; id = m_.at(id).prefix) tokens.insert(tokens.begin(), m_.at(id).lastWord);
    tokens.insert(tokens.begin(), id);
    return tokens;
  }

  // Training's way through a text: the first continuation ending in the
  // word, from the longest context of the suffix chain that has one; the
  // word itself where none has.
  NeuronId reached(const Ids& words) const {
    NeuronId context = kNoNeuron;
    for (const NeuronId word : words) {
      if (word == kNoNeuron) {
        context = kNoNeuron;
        continue;
      }
      NeuronId next = kNoNeuron;
      for (NeuronId from = context; from != kNoNeuron && next == kNoNeuron; from = m_.at(from).suffix)
        for (const NeuronId child : continuationsOf(from))
          if (m_.at(child).lastWord == word) {
            next = child;
            break;
          }
      context = next != kNoNeuron ? next : word;
    }
    return context;
  }

  // Where the walk picks from: the first context along the chain that has
  // continuations.
  NeuronId pickingContext(NeuronId id) const {
    while (continuationsOf(id).empty() && m_.at(id).suffix != kNoNeuron) id = m_.at(id).suffix;
    return id;
  }

  // Each continuation's weight: 1, or with wide attention 4 for one whose
  // token is among the last 64 words, unless none or all of them are.
  std::map<NeuronId, std::size_t> weights(NeuronId context, const Ids& words, bool wideAttention) const {
    const Ids& children = continuationsOf(context);
    const std::set<NeuronId> recent(words.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(words.size(), 64)),
                                    words.end());
    const auto favoured = static_cast<std::size_t>(std::count_if(
        children.begin(), children.end(), [&](NeuronId child) { return recent.contains(m_.at(child).lastWord); }));
    const bool weighs = wideAttention && favoured > 0 && favoured < children.size();
    std::map<NeuronId, std::size_t> result;
    for (const NeuronId child : children) result[child] = weighs && recent.contains(m_.at(child).lastWord) ? 4 : 1;
    return result;
  }

 private:
  const Memory& m_;
  std::map<NeuronId, Ids> continuations_;
  Ids none_;
};

// Checks nextWords() on `words` against the table reading.
void expectAsTheTableReads(const Memory& m, const TableReading& table, const Ids& words, bool wideAttention) {
  const NextWords next = nextWords(m, words, NextWordsOptions{.wideAttention = wideAttention});
  const NeuronId reached = table.reached(words);
  if (reached == kNoNeuron) {
    EXPECT_EQ(next.context, kNoNeuron);
    EXPECT_TRUE(next.tokens.empty() && next.continuations.empty() && !next.adventurous);
    return;
  }
  const NeuronId context = table.pickingContext(reached);
  ASSERT_EQ(next.context, context);
  const Ids tokens = table.tokensOf(context);
  EXPECT_EQ(next.tokens, tokens);
  ASSERT_LE(tokens.size(), words.size());
  EXPECT_TRUE(std::equal(tokens.begin(), tokens.end(), words.end() - static_cast<std::ptrdiff_t>(tokens.size())));
  EXPECT_EQ(next.matched, tokens.size());

  const std::map<NeuronId, std::size_t> weights = table.weights(context, words, wideAttention);
  std::size_t total = 0;
  for (const auto& [child, weight] : weights) total += weight;
  ASSERT_EQ(next.continuationCount, weights.size());
  ASSERT_EQ(next.continuations.size(), weights.size());
  const Ids& listed = table.continuationsOf(context);
  for (std::size_t k = 0; k < next.continuations.size(); ++k) {
    const NextWord& word = next.continuations[k];
    const Neuron& neuron = m.at(word.neuron);
    ASSERT_TRUE(weights.contains(word.neuron)) << word.neuron;
    EXPECT_DOUBLE_EQ(word.chance, static_cast<double>(weights.at(word.neuron)) / static_cast<double>(total));
    EXPECT_EQ(word.word, neuron.lastWord);
    EXPECT_EQ(word.activation, neuron.activation);
    EXPECT_EQ(word.order, neuron.order);
    if (k == 0) continue;
    const NextWord& before = next.continuations[k - 1];
    const auto place = [&](NeuronId id) { return std::find(listed.begin(), listed.end(), id) - listed.begin(); };
    EXPECT_TRUE(before.chance > word.chance ||
                (before.chance == word.chance && (before.activation > word.activation ||
                                                  (before.activation == word.activation &&
                                                   place(before.neuron) < place(word.neuron)))))
        << "sorted by chance, then activation, then list order at " << k;
  }

  NeuronId leftFor = context;
  while (table.continuationsOf(leftFor).size() == 1 && m.at(leftFor).suffix != kNoNeuron) leftFor = m.at(leftFor).suffix;
  if (listed.size() == 1 && leftFor != context) {
    ASSERT_TRUE(next.adventurous);
    EXPECT_EQ(next.adventurous->chance, kCoinHeads);
    EXPECT_EQ(next.adventurous->context, leftFor);
  } else {
    EXPECT_FALSE(next.adventurous);
  }
}

TEST(AdventurousChance, IsTheShareOfTheCoinsSidesThatShowHeads) {
  EXPECT_EQ(kAdventurousChance, kCoinHeads);
}

// Every context of a b c a b c has one continuation, and the walk backs
// off from abc, bca and cab, which have none.
TEST_F(AbcMemory, FindsTheContextTheWalkWouldBeInAfterAText) {
  constexpr NeuronId none = kNoNeuron;
  const struct {
    Ids words;
    NeuronId context;
    NeuronId continuation;
    NeuronId adventurousTo;  // none: the walk cannot leave
  } cases[] = {
      {{}, none, none, none},
      {{a}, a, ab, none},  // a word has no shorter context to go to
      {{a, b}, ab, abc, b},
      {{a, b, c}, bc, bca, c},  // abc has no continuation: back to bc
      {{c, a, b}, ab, abc, b},  // cab has none: back to ab
      {{b, a}, a, ab, none},    // b never went on with a: a starts afresh
      {{a, a}, a, ab, none},
      {{a, b, none}, none, none, none},  // a token the memory never saw
      {{none, b}, b, bc, none},
      {{a, none, b, c}, bc, bca, c},
      {{c, a, b, c, a, b, c}, bc, bca, c},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.words));
    const NextWords next = nextWords(memory, row.words);
    EXPECT_EQ(next.context, row.context);
    if (row.context == none) {
      EXPECT_TRUE(next.continuations.empty());
      EXPECT_EQ(next.continuationCount, 0u);
      continue;
    }
    ASSERT_EQ(next.continuations.size(), 1u);
    EXPECT_EQ(next.continuations[0].neuron, row.continuation);
    EXPECT_EQ(next.continuations[0].chance, 1.0);
    EXPECT_EQ(next.adventurous.has_value(), row.adventurousTo != none);
    if (next.adventurous) {
      EXPECT_EQ(next.adventurous->context, row.adventurousTo);
    }
    expectAsTheTableReads(memory, TableReading(memory), row.words, false);
  }
}

// "w x a" goes on only with b; the coin leads to "x a", which branches.
// With threshold 1, "b a b" goes on only with a and its suffix "a b" with
// nothing: the coin ends the walk there.
TEST_F(EngineTest, NamesWhereTheAdventurousWalkLeavesAContextOfOneContinuation) {
  const struct {
    std::int32_t threshold;
    std::u16string corpus;
    std::u16string text;
    std::u16string leftFor;
    std::size_t continuationsThere;
  } cases[] = {{0, u"wxabwxabyxacyxaczadzad", u"wxa", u"xa", 2}, {1, u"ababbaba", u"bab", u"ab", 0}};
  for (const auto& row : cases) {
    memory = Memory();
    settings.threshold = row.threshold;
    trainCorpus(lettersCorpus(row.corpus));
    Ids words;
    for (char16_t letter : row.text) words.push_back(memory.findWord(std::u16string(1, letter)));
    const NextWords next = nextWords(memory, words);
    ASSERT_EQ(next.continuationCount, 1u);
    ASSERT_TRUE(next.adventurous);
    EXPECT_EQ(next.adventurous->chance, kCoinHeads);
    const NeuronId to = next.adventurous->context;
    EXPECT_EQ(decodeTokens(memory, TableReading(memory).tokensOf(to)), row.leftFor);
    EXPECT_EQ(memory.linksOf(to).size(), row.continuationsThere);
    expectAsTheTableReads(memory, TableReading(memory), words, false);
  }
}

// Stretches of Genesis as written, and the same with a token swapped for
// another word (the reading backs off or starts afresh) or for one the
// memory never saw.
std::vector<Ids> genesisTexts(const Memory& m) {
  const std::vector<std::u16string> tokens = tokenize(readCorpusText(testing::genesisPath()));
  std::vector<Ids> texts;
  std::mt19937 pick(5);
  for (std::size_t start = 0; start + 100 < tokens.size(); start += 1009) {
    for (const std::size_t length : {1, 2, 3, 7, 20, 100}) {
      Ids words;
      for (std::size_t k = start; k < start + length; ++k) words.push_back(m.findWord(tokens[k]));
      texts.push_back(words);
      Ids swapped = words;
      swapped[pick() % length] = m.wordNeuronIds[pick() % m.wordNeuronIds.size()];
      texts.push_back(swapped);
      Ids unknown = words;
      unknown[pick() % length] = kNoNeuron;
      texts.push_back(unknown);
    }
  }
  return texts;
}

TEST_F(GenesisMemory, NextWordsAreWhatTheNeuronTableHolds) {
  const TableReading table(memory);
  const std::vector<Ids> texts = genesisTexts(memory);
  std::size_t backedOff = 0, restarted = 0, withoutContext = 0;
  for (const Ids& words : texts) {
    SCOPED_TRACE(::testing::PrintToString(words));
    for (const bool wideAttention : {false, true}) expectAsTheTableReads(memory, table, words, wideAttention);
    const NeuronId reached = table.reached(words);
    withoutContext += reached == kNoNeuron;
    backedOff += reached != kNoNeuron && table.pickingContext(reached) != reached;
    restarted += words.size() > 1 && reached == words.back();
  }
  // The texts reach every case the reading has.
  EXPECT_GT(backedOff, 5u);
  EXPECT_GT(restarted, 5u);
  EXPECT_GT(withoutContext, 5u);
}

TEST_F(GenesisMemory, ALimitKeepsTheLikeliestContinuations) {
  const Ids words = wordsOfText(memory, u" ");  // a space goes on with any word
  const NextWords all = nextWords(memory, words, NextWordsOptions{.wideAttention = true});
  ASSERT_GT(all.continuationCount, 100u);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{10}, all.continuationCount + 5}) {
    const NextWords top = nextWords(memory, words, NextWordsOptions{.wideAttention = true, .limit = limit});
    EXPECT_EQ(top.continuationCount, all.continuationCount);
    ASSERT_EQ(top.continuations.size(), std::min(limit, all.continuationCount));
    for (std::size_t k = 0; k < top.continuations.size(); ++k)
      EXPECT_EQ(top.continuations[k].neuron, all.continuations[k].neuron) << limit << " " << k;
  }
}

TEST_F(GenesisMemory, ATextIsReadInTheTokensOfTheMemory) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> tokens;  // u"" for a token the memory never saw
  } cases[] = {
      {u"", {}},
      {u"In the beginning God", {u"In", u" ", u"the", u" ", u"beginning", u" ", u"God"}},
      {u"God said, Let", {u"God", u" ", u"said", u",", u" ", u"Let"}},
      {u"the Zyzzyva ", {u"the", u" ", u"", u" "}},
      {u"  and", {u" ", u" ", u"and"}},
  };
  for (const auto& row : cases) {
    Ids expected;
    for (const std::u16string& token : row.tokens) {
      expected.push_back(token.empty() ? kNoNeuron : memory.findWord(token));
      if (!token.empty()) {
        ASSERT_NE(expected.back(), kNoNeuron) << std::string(token.begin(), token.end());
      }
    }
    const Ids words = wordsOfText(memory, row.text);
    EXPECT_EQ(words, expected);
    const NextWords fromText = nextWords(memory, row.text);
    const NextWords fromWords = nextWords(memory, words);
    EXPECT_EQ(fromText.context, fromWords.context);
    EXPECT_EQ(fromText.continuationCount, fromWords.continuationCount);
  }
  EXPECT_EQ(nextWords(memory, u"God Zyzzyva").context, kNoNeuron);
  EXPECT_EQ(decodeTokens(memory, nextWords(memory, u"Zyzzyva God").tokens), u" God");
}

// How many of the walk's draws pick each continuation's token, the walk
// being at `start` with wide attention after `before`: the walk draws one
// of `total` numbers in one step, and each number is drawn once, with a
// seed found that gives it.
std::map<NeuronId, std::size_t> drawsPerToken(const Memory& memory, RandomSources& random, NeuronId start,
                                              const Ids& before, std::size_t total) {
  std::map<NeuronId, std::size_t> picks;
  std::vector<bool> drawn(total, false);
  std::size_t left = total;
  for (std::uint32_t seed = 1; left > 0 && seed < 1000000; ++seed) {
    std::mt19937 engine(seed);
    const std::size_t draw = uniformIndexFrom(engine, total);
    if (drawn[draw]) continue;
    drawn[draw] = true;
    --left;
    random.walk.seed(seed);
    ++picks[walkFrom(memory, random, start, 1, WalkOptions{.wideAttention = true, .before = before}).back()];
  }
  EXPECT_EQ(left, 0u);
  return picks;
}

// The chances must be the walk's own: every number the walk may draw at
// the context, mapped to the token it picks, gives each token as many
// numbers as its chance says.
void expectTheWalksDraws(const Memory& memory, RandomSources& random, const Ids& words) {
  const NextWords next = nextWords(memory, words, NextWordsOptions{.wideAttention = true});
  ASSERT_NE(next.context, kNoNeuron);
  const double smallest = std::min_element(next.continuations.begin(), next.continuations.end(), [](auto& x, auto& y) {
                            return x.chance < y.chance;
                          })->chance;
  const auto total = static_cast<std::size_t>(std::lround(1.0 / smallest));  // the smallest weighs 1
  std::map<NeuronId, std::size_t> expected;
  for (const NextWord& word : next.continuations)
    expected[word.word] = static_cast<std::size_t>(std::lround(word.chance * total));
  EXPECT_EQ(drawsPerToken(memory, random, contextReached(memory, words), words, total), expected);
}

// After "a", the corpus "a c0 a c1 ..." went on with each of n words:
// 2 reads a short link list, 70 asks the continuation index.
TEST_F(EngineTest, WithWideAttentionTheChancesAreTheWalksOwn) {
  for (const int continuations : {2, 5, 70}) {
    SCOPED_TRACE(continuations);
    memory = Memory();
    Corpus corpus;
    for (int k = 0; k < continuations; ++k) {
      const std::string number = std::to_string(k);
      corpus.append(u"a");
      corpus.append(u"c" + std::u16string(number.begin(), number.end()));
    }
    trainCorpus(corpus);
    const NeuronId a = memory.findWord(u"a"), c0 = memory.findWord(u"c0"), c1 = memory.findWord(u"c1");
    Ids old{c0};
    old.insert(old.end(), kRecentTokens, a);
    for (const Ids& words : {Ids{a}, Ids{c0, a}, Ids{c1, c0, a}, old}) {
      expectTheWalksDraws(memory, random, words);
      const NextWords next = nextWords(memory, words, NextWordsOptions{.wideAttention = true});
      const ContinuationWeights weights = wideAttentionWeights(memory, next.context, words);
      const std::span<const NeuronId> links = memory.linksOf(next.context);
      for (const NextWord& word : next.continuations) {
        const auto place = static_cast<std::size_t>(std::find(links.begin(), links.end(), word.neuron) - links.begin());
        EXPECT_DOUBLE_EQ(word.chance, static_cast<double>(weights.weights[place]) / static_cast<double>(weights.total));
      }
    }
  }
}

TEST_F(GenesisMemory, WithWideAttentionTheChancesAreTheWalksOwn) {
  std::size_t checked = 0;
  for (const Ids& words : genesisTexts(memory)) {
    if (words.size() > 40 || contextReached(memory, words) == kNoNeuron) continue;
    const NextWords next = nextWords(memory, words, NextWordsOptions{.wideAttention = true});
    if (next.continuationCount < 2 || next.continuationCount > 40 ||
        std::all_of(next.continuations.begin(), next.continuations.end(),
                    [&](const NextWord& word) { return word.chance == next.continuations[0].chance; }))
      continue;  // only contexts where wide attention changes the chances
    SCOPED_TRACE(::testing::PrintToString(words));
    expectTheWalksDraws(memory, random, words);
    if (++checked == 20) break;
  }
  EXPECT_EQ(checked, 20u);
}

}  // namespace
}  // namespace corvane
