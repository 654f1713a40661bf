/*
 * Checks the smoothed cost of texts, the walk's coverage, the contexts reached and the choice
 * among drafts, mostly by computing each result a second way. On a small letter corpus, a slow
 * reference works out a token's probability by reading the whole memory, and the scorer must agree
 * with it. On the larger Genesis memory the tests compare properties instead: shares that add up
 * to one, contexts equal to those reached one word at a time, and drafts equal to texts generated
 * from the same seed.
 */
#include "engine/scoring.h"
#include "engine/drafts.h"
#include "engine/next_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "generation_fixtures.h"
#include "test_support.h"

namespace corvane::testing {
namespace {

// The smoothed cost computed the plain way, by reading every neuron: a
// reference for the scorer's shortcuts (its totals, the continuation taken
// from a suffix instead of a look-up, the walk's back-off).
class ReferenceCost {
 public:
  // The memory is held by reference and must outlive this object. Nothing is cached, so each call
  // reads the memory as it is then.
  explicit ReferenceCost(const Memory& m) : m_(m) {}

  // How a token was found: at the k-th context with continuations (0: the
  // longest), in the vocabulary only, or not at all.
  static constexpr int kVocabulary = -1, kNew = -2;

  // Replays the tokens before `position` to find the context, takes a base probability from the
  // vocabulary or the spelling, then blends in the contexts of a known word. `position` must be
  // below text.size(). The cost is -log2 of the result, so a probability of 0.25 costs 2 bits.
  double bits(const std::vector<std::u16string>& text, std::size_t position, int* foundAt = nullptr) const {
    NeuronId context = kNoNeuron;
    std::map<std::u16string, int> newBefore;
    for (std::size_t k = 0; k < position; ++k) {
      context = nextContext(context, wordOf(text[k]));
      // Counted per spelling, because earlier new tokens change the price of a later one.
      if (wordOf(text[k]) == kNoNeuron) ++newBefore[text[k]];
    }
    const std::u16string& token = text[position];
    const NeuronId word = wordOf(token);
    double p;
    if (word == kNoNeuron) {
      double spelled = std::exp2(-SpellingModel(m_, c_.spellingDiscount, c_.spellingExtra).bits(token));
      int total = 0;
      for (const auto& [_, n] : newBefore) total += n;
      if (total > 0) {
        const double n = double(newBefore.size()), count = newBefore.count(token) ? newBefore.at(token) : 0;
        // The text's own new tokens form one more level above the spelling. For `abxax` at
        // position 4, x was met once, so with discount d and extra e this is (1 - d) / (1 + e) +
        // (d + e) / (1 + e) * spelled.
        spelled = std::max(count - c_.newTokenDiscount, 0.0) / (total + c_.newTokenExtra) +
                  (c_.newTokenDiscount * n + c_.newTokenExtra) / (total + c_.newTokenExtra) * spelled;
      }
      p = vocabularyEscape() * spelled;
      if (foundAt) *foundAt = kNew;
    } else {
      p = vocabularyShare(word);
      if (foundAt) *foundAt = kVocabulary;
    }
    std::vector<NeuronId> chain;
    // Contexts without continuations are left out, so the levels reported in `foundAt` number only
    // those that have some.
    for (NeuronId at = context; at != kNoNeuron && word != kNoNeuron; at = m_.at(at).suffix)
      if (!m_.linksOf(at).empty()) chain.push_back(at);
    // Runs from the shortest context to the longest, since each level scales the estimate of the
    // one below it. With two levels the result is own0 + escape0 * (own1 + escape1 * p).
    for (std::size_t level = chain.size(); level-- > 0;) {
      const NeuronId at = chain[level];
      const NeuronId child = childWith(at, word);
      // Later passes overwrite this, so the longest context that knows the word is the one
      // reported.
      if (child != kNoNeuron && foundAt) *foundAt = static_cast<int>(level);
      p = (child != kNoNeuron ? own(at, count(child)) : 0.0) + escape(at) * p;
    }
    return -std::log2(p);
  }

 private:
  NeuronId wordOf(const std::u16string& token) const {
    // `vocabulary` and `wordNeuronIds` are parallel: the same index gives a token and its neuron.
    for (std::size_t k = 0; k < m_.vocabulary.size(); ++k)
      if (m_.vocabulary[k] == token) return m_.wordNeuronIds[k];
    return kNoNeuron;
  }
  NeuronId childWith(NeuronId context, NeuronId word) const {
    for (NeuronId child : m_.linksOf(context))
      if (m_.at(child).lastWord == word) return child;
    return kNoNeuron;
  }
  // Follows the suffixes until a context continues with `word`. If none does, the word's own
  // neuron becomes the context; an unknown word drops the context altogether.
  NeuronId nextContext(NeuronId context, NeuronId word) const {
    if (word == kNoNeuron) return kNoNeuron;
    for (NeuronId at = context; at != kNoNeuron; at = m_.at(at).suffix)
      if (const NeuronId child = childWith(at, word); child != kNoNeuron) return child;
    return word;
  }
  // A pair counts one less than its activation, but never below 1: a pair activated 3 times counts
  // 2, one activated once counts 1. Neurons of other orders count their full activation.
  double count(NeuronId child) const {
    return std::max(double(m_.at(child).activation) - (m_.at(child).order == 2 ? 1 : 0), 1.0);
  }
  double total(NeuronId context) const {
    double t = 0;
    for (NeuronId child : m_.linksOf(context)) t += count(child);
    return t;
  }
  // Row of the constants: order 1 uses row 0, and all orders from kClasses up share the last row.
  int kind(NeuronId context) const { return std::min(m_.at(context).order, SmoothingConstants::kClasses) - 1; }
  int single(NeuronId context) const { return m_.linksOf(context).size() == 1 ? 1 : 0; }
  // Activations of the context that its continuations do not account for raise the escape. An
  // activation of 5 with continuations counting 3 adds 2 times `missing`; a total above the
  // activation adds nothing.
  double escapeCount(NeuronId context) const {
    return c_.extra[kind(context)][single(context)] +
           c_.missing[kind(context)][single(context)] * std::max(m_.at(context).activation - total(context), 0.0);
  }
  // Called only for a context that has the child, so the total is at least 1.
  double own(NeuronId context, double c) const {
    const double discount = c <= 1 ? c_.once[kind(context)][single(context)] : c_.more[kind(context)][single(context)];
    return std::max(c - discount, 0.0) / (total(context) + escapeCount(context));
  }
  // What the discounts take from the continuations goes to the escape. Over the same denominator
  // as own(), the shares and the escape then sum to 1 as long as no discount exceeds its count.
  double escape(NeuronId context) const {
    double discounts = 0;
    for (NeuronId child : m_.linksOf(context))
      discounts += count(child) <= 1 ? c_.once[kind(context)][single(context)] : c_.more[kind(context)][single(context)];
    return (discounts + escapeCount(context)) / (total(context) + escapeCount(context));
  }
  // A word's count: how often it ended a pair.
  double wordCount(NeuronId word) const {
    double n = 0;
    for (const Neuron& neuron : m_.neurons)
      if (neuron.order == 2 && neuron.lastWord == word) n += std::max(double(neuron.activation) - 1, 1.0);
    // A word that never ended a pair still counts 1, which keeps vocabularyTotal() above zero for
    // any vocabulary with words.
    return std::max(n, 1.0);
  }
  double vocabularyTotal() const {
    double t = 0;
    for (NeuronId word : m_.wordNeuronIds) t += wordCount(word);
    return t;
  }
  double vocabularyShare(NeuronId word) const {
    const double c = wordCount(word);
    return std::max(c - (c <= 1 ? c_.vocabularyOnce : c_.vocabularyMore), 0.0) /
           (vocabularyTotal() * (1 + c_.vocabularyExtra));
  }
  // Complements vocabularyShare(): with total T, discounts D and extra e, the words get (T - D)
  // and the escape (D + e * T), both over T * (1 + e).
  double vocabularyEscape() const {
    double discounts = 0;
    for (NeuronId word : m_.wordNeuronIds) discounts += wordCount(word) <= 1 ? c_.vocabularyOnce : c_.vocabularyMore;
    return (discounts + c_.vocabularyExtra * vocabularyTotal()) / (vocabularyTotal() * (1 + c_.vocabularyExtra));
  }

  const Memory& m_;
  // Default constants. The scorers compared with this class are given none either, so both sides
  // must use the same defaults.
  SmoothingConstants c_;
};

// One token per UTF-16 unit, so it suits only texts whose characters take a single unit.
std::vector<std::u16string> letters(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  for (char16_t c : text) tokens.emplace_back(1, c);
  return tokens;
}

class ScoringTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trainCorpus(lettersCorpus(u"abcabdabcabcbd"));
  }
};

// Each case names a token of a text and how the reference finds it.
struct CostCase {
  const char16_t* text;
  std::size_t position;
  int foundAt;  // a context level, ReferenceCost::kVocabulary or ::kNew
};

TEST_F(ScoringTest, EachTokenCostsWhatTheEstimateGivesIt) {
  const CostCase cases[] = {
      {u"abc", 2, 0},                            // seen at the longest context
      {u"abcabd", 5, 1},                         // escape once
      {u"cad", 2, ReferenceCost::kVocabulary},   // escape from the word level
      {u"abxab", 2, ReferenceCost::kNew},        // a new token, spelled
      {u"abxax", 4, ReferenceCost::kNew},        // met before in the text
      {u"a", 0, ReferenceCost::kVocabulary},     // no context at the start
  };
  const TextScorer scorer(memory);
  const ReferenceCost reference(memory);
  for (const CostCase& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " at " +
                 std::to_string(c.position));
    const std::vector<std::u16string> text = letters(c.text);
    // No case expects 99, so a reference that never reports where it found the token fails the
    // check below.
    int foundAt = 99;
    const double expected = reference.bits(text, c.position, &foundAt);
    EXPECT_EQ(foundAt, c.foundAt);
    // The scorer adds and multiplies in another order than the reference, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(scorer.tokenBits(text)[c.position], expected, 1e-9);
  }
}

TEST_F(ScoringTest, TextCostIsTheSumOfItsTokensCosts) {
  const std::vector<std::u16string> text = letters(u"abcabdxabcxcbdaa");
  const TextScorer scorer(memory);
  const ReferenceCost reference(memory);
  double sum = 0;
  for (std::size_t k = 0; k < text.size(); ++k) sum += reference.bits(text, k);
  const TextScore score = scorer.score(text);
  EXPECT_NEAR(score.bits, sum, 1e-9);
  EXPECT_EQ(score.tokens, text.size());
  EXPECT_EQ(score.bytes, text.size());
  // Occurrences count, not distinct tokens: x stands twice in the text.
  EXPECT_EQ(score.unknownTokens, 2u);
  EXPECT_NEAR(score.bitsPerByte(), sum / double(text.size()), 1e-12);
}

// a b c a b c: every context has one continuation, so the walk could have
// written every token after the first with certainty.
TEST_F(AbcMemory, TheWalkCouldHaveWrittenEveryTokenOfItsCorpus) {
  const TextScore score = TextScorer(memory).score(letters(u"abcabca"));
  // Seven tokens, but the first has no context to be continued from.
  EXPECT_EQ(score.walkConsidered, 6u);
  EXPECT_EQ(score.walkWritten, 6u);
  EXPECT_EQ(score.walkBitsPerToken(), 0.0);
  EXPECT_EQ(score.walkCoverage(), 1.0);
}

// After an unknown token the walk restarts from nothing; a token no
// context continues with is counted as not written.
TEST_F(ScoringTest, TheWalkCountsWhatItCouldNotHaveWritten) {
  // Contexts: a -> b only; b -> c or d; after x nothing.
  const TextScore score = TextScorer(memory).score(letters(u"abbxa"));
  // b after a: written (1 of 1); b after ab: not; x after b: not; a after x: no context.
  EXPECT_EQ(score.walkConsidered, 3u);
  EXPECT_EQ(score.walkWritten, 1u);
  ASSERT_TRUE(score.walkBitsPerToken().has_value());
  // Only the written token enters the average. It was the sole continuation of a, so it costs
  // log2(1) = 0 bits.
  EXPECT_EQ(*score.walkBitsPerToken(), 0.0);
  // With no token written there is nothing to average, so the result is empty, not 0.
  EXPECT_EQ(TextScorer(memory).score(letters(u"x")).walkBitsPerToken(), std::nullopt);
}

TEST_F(GenesisMemory, SharesAndEscapeSumToOneAtEveryContext) {
  const TextScorer scorer(memory);
  std::mt19937 pick(2024);
  int checked = 0;
  while (checked < 2000) {
    const auto id = static_cast<NeuronId>(std::uniform_int_distribution<std::size_t>(0, memory.neurons.size() - 1)(pick));
    // Neurons without continuations have no shares to add up; they are drawn again and not
    // counted.
    if (memory.linksOf(id).empty()) continue;
    const ContextShares shares = scorer.sharesAt(id);
    double sum = shares.escape;
    for (const auto& [child, share] : shares.continuations) {
      EXPECT_GE(share, 0.0);
      sum += share;
    }
    // An escape of zero would give a word unseen at this context no probability, and so an
    // infinite cost.
    EXPECT_GT(shares.escape, 0.0) << "context " << id;
    ASSERT_NEAR(sum, 1.0, 1e-9) << "context " << id;
    ++checked;
  }
  const ContextShares vocabulary = scorer.vocabularyShares();
  double sum = vocabulary.escape;
  for (const auto& [word, share] : vocabulary.continuations) sum += share;
  EXPECT_NEAR(sum, 1.0, 1e-9);
  EXPECT_EQ(vocabulary.continuations.size(), memory.vocabulary.size());
}

TEST_F(GenesisMemory, ScoringFollowsTheWalkAndCutsLongContexts) {
  const std::vector<std::u16string> text = tokenize(u"In the beginning God created the heaven and the earth.");
  const TextScorer scorer(memory);
  const TextScorer cut(memory, {.maxContextOrder = 1});
  const TextScore whole = scorer.score(text), local = cut.score(text);
  EXPECT_EQ(whole.unknownTokens, 0u);
  // Its own first verse: the long contexts know it better than pairs.
  EXPECT_LT(whole.bits, local.bits);
  // The walk's view does not depend on the cut.
  EXPECT_EQ(local.walkWritten, whole.walkWritten);
  std::vector<NeuronId> words;
  for (const std::u16string& token : text) words.push_back(memory.findWord(token));
  NeuronId context = kNoNeuron;
  for (NeuronId word : words) context = contextAfterWord(memory, context, word);
  // Reading the words in one call must end where stepping through them ends.
  EXPECT_EQ(contextReached(memory, words), context);
  EXPECT_EQ(memory.at(context).lastWord, memory.findWord(u"."));
  EXPECT_GT(memory.at(context).order, 2);
}

// Scoring reads each token from the context the next words would stand at:
// on texts cut from the corpus, texts of tokens drawn at random, and either
// with tokens the memory never saw among them.
TEST_F(GenesisMemory, ScoringAndNextWordsReachTheSameContexts) {
  const TextScorer scorer(memory);
  const TextScorer cut(memory, {.maxContextOrder = 2});
  const Corpus& corpus = memory.corpus();
  std::mt19937 pick(35);
  // Draws from 0 to n - 1. `n` must not be 0, as n - 1 would wrap around.
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(pick); };
  for (int text = 0; text < 300; ++text) {
    SCOPED_TRACE(text);
    const std::size_t length = 1 + below(60);
    std::vector<NeuronId> words;
    // Keeps from + k inside the corpus for every k below `length`; the corpus must be longer than
    // the 60 tokens a text can have.
    const std::size_t from = below(corpus.size() - length);
    for (std::size_t k = 0; k < length; ++k) {
      if (text % 3 == 1)
        words.push_back(memory.wordNeuronIds[below(memory.wordNeuronIds.size())]);
      else
        words.push_back(memory.findWord(corpus[from + k]));
      // Every third text is a corpus run in which about one token in eight becomes unknown, so the
      // context has to restart midway.
      if (text % 3 == 2 && below(8) == 0) words.back() = kNoNeuron;
    }
    const std::vector<NeuronId> scored = scorer.contextsReached(words);
    ASSERT_EQ(scored.size(), words.size());
    EXPECT_EQ(cut.contextsReached(words), scored) << "the cut changes no context reached";
    NeuronId context = kNoNeuron;
    for (std::size_t k = 0; k < words.size(); ++k) {
      context = contextAfterWord(memory, context, words[k]);
      ASSERT_EQ(scored[k], context) << "token " << k;
    }
    EXPECT_EQ(contextReached(memory, words), scored.back());
  }
}

TEST_F(GenesisMemory, OneDraftIsTheTextItselfAndSeveralKeepTheCheapest) {
  Settings current = defaultSettings;
  current.length = 40;
  // Equal seeds: a single draft must use up the random numbers exactly as a plain generation does.
  RandomSources once(7), plain(7);
  const DraftedText single = generateBestOf(memory, once, current, u"God", u"", {}, 1);
  EXPECT_EQ(single.text.text, generateText(memory, plain, current, u"God", u"", false).text);
  EXPECT_TRUE(single.drafts.empty());

  RandomSources drafting(9), each(9);
  const DraftedText best = generateBestOf(memory, drafting, current, u"God", u"", {}, 5);
  ASSERT_EQ(best.drafts.size(), 5u);
  const TextScorer scorer = draftScorer(memory);
  for (std::size_t k = 0; k < 5; ++k) {
    // `each` runs on through all five texts, so the k-th matches the k-th draft only if scoring
    // between drafts draws no random numbers.
    const GeneratedText text = generateText(memory, each, current, u"God", u"", false);
    std::vector<std::u16string> tokens;
    for (NeuronId word : text.passages.front().words) tokens.push_back(*memory.tokenOf(word));
    EXPECT_NEAR(best.drafts[k].bitsPerToken, scorer.score(tokens).bitsPerToken(), 1e-12);
    EXPECT_LE(best.drafts[best.kept].bitsPerToken, best.drafts[k].bitsPerToken);
    if (k == best.kept) {
      EXPECT_EQ(best.text.text, text.text);
    }
  }
}

TEST_F(GenesisMemory, DraftsOverTheCopyLimitAreNeverKept) {
  CorpusIndex index;
  index.add(memory.corpus());
  index.build();
  Settings current = defaultSettings;
  current.length = 30;
  current.maxCopiedRun = 1;  // every pair of the memory is in its corpus
  RandomSources random(3);
  const DraftedText none = generateBestOf(memory, random, current, u"God", u"", {.corpus = &index}, 3);
  EXPECT_TRUE(none.text.copyLimitUnmet);
  // Each of the three drafts uses up all its tries without meeting the limit.
  EXPECT_EQ(none.text.drawn, 3u * kCopyTries);
  for (const Draft& draft : none.drafts) EXPECT_FALSE(draft.eligible);
}

TEST(SpellingModelTest, KnownShapesCostLessThanNoise) {
  Memory memory;
  trainCorpus(memory, defaultSettings, tokenizeToCorpus(readCorpusText(genesisPath())));
  const SpellingModel spelling(memory, 0.4, 8.0);
  // Both strings have ten letters, so the difference comes from their shapes and not from their
  // length.
  EXPECT_LT(spelling.bits(u"Abrahamson"), spelling.bits(u"Qzxjvkwpqa"));
  EXPECT_GT(spelling.bits(u"x"), 0.0);
  // This character is a surrogate pair in UTF-16, two units that still need a probability above
  // zero.
  EXPECT_TRUE(std::isfinite(spelling.bits(u"\U0001F600")));
}

}  // namespace
}  // namespace corvane::testing
