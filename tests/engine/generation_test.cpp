/*
 * Checks how text is generated from a trained memory: walks from a topic or a random start, and
 * searches that link a topic to a target. Small letter corpora have so few continuations that
 * whole searches can be written out by hand, while the Genesis corpus supplies a realistic memory
 * for general properties and recorded fingerprints. Results depend on the memory, the settings and
 * the random state, so tests seed again before each run they compare. A search also writes
 * searchParent fields into the memory it runs on. The last fixture adds a corpus index, which lets
 * generation measure copied runs and refuse text over a limit.
 */
#include "engine/generation.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/walk.h"
#include "generation_fixtures.h"

namespace corvane {
namespace {

using testing::AbcMemory;
using testing::EngineTest;
using testing::GenesisMemory;
using Ids = std::vector<NeuronId>;

struct Search {
  Ids taken;
  std::vector<Passage> passages;
};

// The callback notes each neuron as the search takes it, so a test can check the order of the
// search as well as its passages.
Search runSearch(Memory& memory, RandomSources& random, NeuronId topic, NeuronId target,
                 std::int32_t linkOrder, std::int32_t maxSearch, std::int32_t extension) {
  Search search;
  search.passages = searchLinks(memory, random, topic, target, linkOrder, maxSearch, extension,
                                [&](NeuronId id) { search.taken.push_back(id); });
  return search;
}

// Returns what follows each separator and drops text before the first one, so a text without
// separators gives an empty list. Linked text puts a separator ahead of its first passage too, and
// nothing is lost.
std::vector<std::u16string> splitPassages(const std::u16string& text) {
  const std::u16string separator = u"\n...\n";
  std::vector<std::u16string> passages;
  std::size_t at = text.find(separator);
  while (at != std::u16string::npos) {
    const std::size_t next = text.find(separator, at + separator.size());
    // The last passage runs to the end of the text, and npos asks substr for exactly that.
    // Otherwise the length is the gap between separators less the five characters of the first:
    // for "\n...\nabcab\n...\n" it is 10 - 0 - 5 = 5.
    passages.push_back(text.substr(at + separator.size(), next == std::u16string::npos ? next : next - at - separator.size()));
    at = next;
  }
  return passages;
}

TEST_F(AbcMemory, SearchIsBreadthFirstAndEveryPassageHoldsTheTarget) {
  const Search search = runSearch(memory, random, a, c, 2, 100000, 2);
  EXPECT_EQ(search.taken, (Ids{a, ab, abc, bc, bca, ca, cab}));
  // Matches at abc and at bc; the order-2 match keeps its target token.
  EXPECT_EQ(search.passages, (std::vector<Passage>{{a, b, c, a, b}, {a, b, c, a, b}}));
}

// In these rows a neuron's suffix is followed when it has exactly linkOrder tokens: 1 leads from
// ab to b, 2 leads from abc to bc. Orders 0 and 3 follow none, the latter because a suffix of
// three tokens needs a neuron of four and this memory stops at three. Only the extensions of the
// topic remain, a, ab and abc.
TEST_F(AbcMemory, LinkOrderDecidesWhichSuffixesTheSearchFollows) {
  const struct {
    std::int32_t linkOrder;
    Ids taken;
  } cases[] = {
      {0, {a, ab, abc}},
      {1, {a, ab, abc, b, bc, bca, c, ca, cab, a}},  // the topic is not marked seen, so it comes back once
      {2, {a, ab, abc, bc, bca, ca, cab}},
      {3, {a, ab, abc}},
  };
  for (const auto& row : cases)
    EXPECT_EQ(runSearch(memory, random, a, c, row.linkOrder, 0, 2).taken, row.taken) << row.linkOrder;
}

// A positive bound n lets the search take at most n - 1 neurons. The first match, abc, is the
// third taken, so 4 is the smallest bound that yields a passage. Zero and negative values set no
// bound: the search ends when it has nothing left to take.
TEST_F(AbcMemory, MaxSearchBoundsTheNeuronsTaken) {
  const struct {
    std::int32_t maxSearch;
    std::size_t taken;
    std::size_t passages;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 1}, {100000, 7, 2}, {0, 7, 2}, {-5, 7, 2}};
  for (const auto& row : cases) {
    const Search search = runSearch(memory, random, a, c, 2, row.maxSearch, 2);
    EXPECT_EQ(search.taken.size(), row.taken) << row.maxSearch;
    EXPECT_EQ(search.passages.size(), row.passages) << row.maxSearch;
  }
}

// When topic and target are the same word, the passages start after it: they hold the two tokens
// of the extension and no c, unlike those of a search from another topic.
TEST_F(AbcMemory, SearchFromTheTargetItselfGivesOnlyContinuations) {
  EXPECT_EQ(runSearch(memory, random, c, c, 2, 0, 2).passages, (std::vector<Passage>{{a, b}, {a, b}}));
}

// The parent is the neuron from which another was reached, by adding a token (ab to abc) or by
// dropping the leading one (abc to bc). The word c is not among the neurons taken at link order 2,
// yet it has bc as its parent, so being reached is enough to be recorded.
TEST_F(AbcMemory, SearchRecordsWhereItReachedEachNeuron) {
  runSearch(memory, random, a, c, 2, 0, 2);
  const struct {
    NeuronId id;
    NeuronId parent;
  } cases[] = {{ab, a}, {abc, ab}, {bc, abc}, {bca, bc}, {ca, bca}, {cab, ca}, {c, bc}};
  for (const auto& row : cases) EXPECT_EQ(memory.at(row.id).searchParent, row.parent) << row.id;
}

TEST_F(EngineTest, TraceThatLoopsThroughTheTargetStopsAfter101Steps) {
  // t y t y with threshold 1 grows yty. With link order 1 the search reaches
  // the word y (a suffix of ty) before yt and yty, so after the match at yty
  // the way back runs y, yty, yt, y, yty, ... and every step adds a token.
  settings.threshold = 1;
  trainCorpus(testing::lettersCorpus(u"tyty"));
  const std::vector<Passage> passages = searchLinks(memory, random, memory.findWord(u"t"), memory.findWord(u"y"), 1, 0, 0);
  ASSERT_EQ(passages.size(), 2u);
  EXPECT_EQ(decodeTokens(memory, passages[0]), u"ty");
  std::u16string backwards;
  // The string is built in the direction of the trace, from the match back, and reversed for the
  // comparison. The 101 steps are 33 whole rounds of y, t, y and then y, t, so the decoded passage
  // starts with ty.
  for (int step = 0; step < 101; ++step) backwards += u"yty"[step % 3];
  EXPECT_EQ(decodeTokens(memory, passages[1]), std::u16string(backwards.rbegin(), backwards.rend()));
}

// Lookup respects case, so A is unknown although a was trained. The mode is set even when a word
// is missing: a target selects linking whether or not either word is known.
TEST_F(AbcMemory, TellsWhichWordsAreUnknown) {
  const struct {
    std::u16string topic, target;
    GenerationMode mode;
    UnknownWords unknown;
  } cases[] = {
      {u"x", u"", GenerationMode::TopicWalk, UnknownWords::Topic},
      {u"A", u"", GenerationMode::TopicWalk, UnknownWords::Topic},
      {u"x", u"c", GenerationMode::Linking, UnknownWords::Topic},
      {u"a", u"x", GenerationMode::Linking, UnknownWords::Target},
      {u"x", u"y", GenerationMode::Linking, UnknownWords::Both},
  };
  for (const auto& row : cases) {
    const GeneratedText result = generateText(memory, random, settings, row.topic, row.target, false);
    EXPECT_EQ(result.mode, row.mode);
    EXPECT_EQ(result.unknown, row.unknown);
    EXPECT_EQ(result.text, u"");
    EXPECT_TRUE(result.unknownWord());
  }
}

// The length setting counts the tokens added after the topic, so 5 gives six letters and 0 gives
// the topic alone.
TEST_F(AbcMemory, TopicAloneWalksTheLengthSetting) {
  const struct {
    std::int32_t length;
    std::u16string text;
  } cases[] = {{5, u"abcabc"}, {1, u"ab"}, {0, u"a"}};
  for (const auto& row : cases) {
    settings.length = row.length;
    const GeneratedText result = generateText(memory, random, settings, u"a", u"", false);
    EXPECT_EQ(result.mode, GenerationMode::TopicWalk);
    EXPECT_EQ(result.text, row.text);
    EXPECT_FALSE(result.unknownWord());
  }
}

TEST_F(AbcMemory, NoTopicStartsFromEveryVocabularyTokenAndIgnoresTheTarget) {
  // With length 0 the text is just the start token, so the set of texts is the set of starts. The
  // target is not in the vocabulary, and still no unknown word is reported, because without a
  // topic it is not looked at.
  settings.length = 0;
  std::set<std::u16string> starts;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    random.seed(seed);
    const GeneratedText result = generateText(memory, random, settings, u"", u"unknown target", false);
    EXPECT_EQ(result.mode, GenerationMode::RandomWalk);
    EXPECT_FALSE(result.unknownWord());
    starts.insert(result.text);
  }
  EXPECT_EQ(starts, (std::set<std::u16string>{u"a", u"b", u"c"}));
}

// An empty vocabulary has no token to draw, and the result must be empty text in the usual mode.
// The second row shows the normal case beside it: one start token and two more.
TEST_F(EngineTest, NoTopicDrawsOnlyFromAVocabularyThatHasTokens) {
  const struct {
    std::u16string letters, text;
  } cases[] = {{u"", u""}, {u"aaa", u"aaa"}};
  for (const auto& row : cases) {
    memory = Memory();  // each case starts from an empty model
    settings.length = 2;
    trainCorpus(testing::lettersCorpus(row.letters));
    const GeneratedText result = generateText(memory, random, settings, u"", u"", false);
    EXPECT_EQ(result.mode, GenerationMode::RandomWalk);
    EXPECT_EQ(result.text, row.text);
  }
}

TEST_F(AbcMemory, LinkedTextPrecedesEveryPassageWithASeparator) {
  settings.sentenceExtension = 2;
  const GeneratedText result = generateText(memory, random, settings, u"a", u"c", false);
  EXPECT_EQ(result.mode, GenerationMode::Linking);
  // Both passages read the same, so the shuffle cannot change this expected text.
  EXPECT_EQ(result.text, u"\n...\nabcab\n...\nabcab");
}

TEST_F(AbcMemory, LinkingWithoutAMatchInBudgetGivesTheHeaderAndNoText) {
  // A bound of 3 lets the search take a and ab and ends it before abc, the first match. Both words
  // are known, which is how a caller tells this empty text from the one an unknown word gives.
  settings.maxSearch = 3;
  const GeneratedText result = generateText(memory, random, settings, u"a", u"c", false);
  EXPECT_EQ(result.mode, GenerationMode::Linking);
  EXPECT_EQ(result.text, u"");
  EXPECT_FALSE(result.unknownWord());
}

TEST_F(AbcMemory, LinkingDrawsFromRandOnlyToShuffleWhateverTheAdventurousFlag) {
  // Two passages: the shuffle draws once; the continuations never draw.
  for (bool adventurous : {false, true}) {
    random.seed(99);
    generateText(memory, random, settings, u"a", u"c", adventurous);
    // The value drawn after generating must be the second one that seed 99 gives, so generation
    // used exactly one. Had it drawn none or two, this would be the first or the third value.
    const int next = random.classic.next();
    random.seed(99);
    random.classic.next();
    EXPECT_EQ(next, random.classic.next()) << "adventurous " << adventurous;
  }
}

TEST_F(EngineTest, EveryOrderOfThePassagesComesUp) {
  // t t y t y: the search from t to y finds three different passages.
  settings.sentenceExtension = 0;
  trainCorpus(testing::lettersCorpus(u"ttyty"));
  std::set<std::vector<std::u16string>> orders;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    random.seed(seed);
    orders.insert(splitPassages(generateText(memory, random, settings, u"t", u"y", false).text));
  }
  // Three different passages can stand in 3 * 2 * 1 = 6 orders. Fewer would mean that the shuffle
  // cannot reach some order, or that passages coincide.
  EXPECT_EQ(orders.size(), 6u);
}

class GenesisLinking : public GenesisMemory {
 protected:
  void SetUp() override {
    // The base class trains the memory, so the words have neurons to be found only after this
    // call.
    GenesisMemory::SetUp();
    god = memory.findWord(u"God");
    light = memory.findWord(u"light");
    ASSERT_NE(god, kNoNeuron);
    ASSERT_NE(light, kNoNeuron);
  }
  // Reads the settings at the time of the call, so a test can change them first. It draws from the
  // shared random state as well: seed before calling to get repeatable passages.
  std::vector<Passage> search() {
    return searchLinks(memory, random, god, light, settings.linkOrder, settings.maxSearch, settings.sentenceExtension);
  }
  NeuronId god = kNoNeuron;
  NeuronId light = kNoNeuron;
};

TEST_F(GenesisLinking, PassagesRunFromTopicThroughTargetAlongTrainedPairs) {
  random.seed(1);
  const std::vector<Passage> passages = search();
  ASSERT_GT(passages.size(), 3u);
  for (const Passage& passage : passages) {
    EXPECT_EQ(passage.front(), god);
    EXPECT_NE(std::find(passage.begin(), passage.end(), light), passage.end());
    EXPECT_TRUE(testing::neighboursWereTrained(memory, passage));
  }
}

TEST_F(GenesisLinking, LinkedTextHoldsExactlyTheSearchsPassages) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    random.seed(seed);
    // Seeding alike gives both runs the same continuations. The generated text then has its
    // passages shuffled, so both lists are sorted; duplicates stay in and must match in number.
    std::vector<std::u16string> found;
    for (const Passage& passage : search()) found.push_back(decodeTokens(memory, passage));
    random.seed(seed);
    std::vector<std::u16string> joined = splitPassages(generateText(memory, random, settings, u"God", u"light", false).text);
    std::sort(found.begin(), found.end());
    std::sort(joined.begin(), joined.end());
    EXPECT_EQ(joined, found) << "seed " << seed;
  }
}

// FNV-1a over the values, for pinning long results in a line.
template <typename Values>
std::uint64_t fingerprint(const Values& values) {
  // An empty sequence returns this starting value, 14695981039346656037 in decimal. The recorded
  // row that finds no passage therefore shows it for both the passages and the text.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (auto value : values) hash = (hash ^ static_cast<std::uint64_t>(value)) * 0x100000001b3ull;
  return hash;
}

// What link searches on Genesis took and found, recorded from the plain
// breadth-first search: a faster search must take the same neurons in the
// same order, give the same passages and the same text for a seed, and
// leave the same searchParent fields (memory files store them).
TEST_F(GenesisMemory, LinkSearchesGiveTheRecordedResults) {
  // The rows run one after another on the same memory, and searchParent values stay from row to
  // row, so the order of the rows is part of the recording. The fourth row takes just six neurons
  // and leaves the same parents print as the third, which took 48760. Reordering rows or adding
  // one in the middle can change the later prints.
  const struct {
    const char16_t* topic;
    const char16_t* target;
    std::int32_t linkOrder, maxSearch;
    std::size_t taken, passages;
    std::uint64_t takenPrint, passagesPrint, textPrint, parentsPrint;
  } cases[] = {
      {u"God", u"light", 2, 100000, 45706, 8,
       4335063843223058983ull, 9940638691233277676ull, 14412232867164484836ull,
       13508865186864419779ull},
      {u"God", u"light", 1, 100000, 48760, 8,
       5301897845089542750ull, 17978703546103481278ull, 8851604634023070349ull,
       10845467025615481593ull},
      {u"the", u"and", 1, 500000, 48760, 1047,
       7181678212349312308ull, 2235389963230293146ull, 11623103728221194865ull,
       9914957170838979531ull},
      {u"the", u"earth", 0, 0, 6, 0,
       14153784079230154152ull, 14695981039346656037ull, 14695981039346656037ull,
       9914957170838979531ull},
      {u"God", u"said", 3, 20000, 19999, 93,
       6570569166337464556ull, 11112548167685808342ull, 9826526444993852276ull,
       10671348608005258105ull},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.topic, row.topic + std::char_traits<char16_t>::length(row.topic)) + " link order " +
                 std::to_string(row.linkOrder));
    random.seed(11);
    const Search search = runSearch(memory, random, memory.findWord(row.topic), memory.findWord(row.target),
                                    row.linkOrder, row.maxSearch, 20);
    Ids joined;
    for (const Passage& passage : search.passages) {
      joined.insert(joined.end(), passage.begin(), passage.end());
      // The end mark makes passage borders count in the fingerprint: without it, passages of two
      // and one tokens would hash like passages of one and two.
      joined.push_back(kNoNeuron);
    }
    // Collected before generateText below, which searches again and writes the same fields.
    Ids parents;
    for (const Neuron& neuron : memory.neurons) parents.push_back(neuron.searchParent);
    settings.linkOrder = row.linkOrder;
    settings.maxSearch = row.maxSearch;
    random.seed(11);
    const GeneratedText generated = generateText(memory, random, settings, row.topic, row.target, false);
    EXPECT_EQ(search.taken.size(), row.taken);
    EXPECT_EQ(search.passages.size(), row.passages);
    EXPECT_EQ(fingerprint(search.taken), row.takenPrint);
    EXPECT_EQ(fingerprint(joined), row.passagesPrint);
    EXPECT_EQ(fingerprint(generated.text), row.textPrint);
    EXPECT_EQ(fingerprint(parents), row.parentsPrint);
  }
}

TEST_F(GenesisMemory, TheSameSeedGivesTheSameTextInEveryMode) {
  const struct {
    std::u16string topic, target;
  } cases[] = {{u"", u""}, {u"God", u""}, {u"God", u"light"}};
  for (const auto& row : cases) {
    random.seed(5);
    const GeneratedText first = generateText(memory, random, settings, row.topic, row.target, true);
    random.seed(5);
    const GeneratedText second = generateText(memory, random, settings, row.topic, row.target, true);
    // Two empty texts would be equal too, so the comparison means something only if text was
    // produced.
    EXPECT_FALSE(first.text.empty());
    EXPECT_EQ(second.text, first.text);
  }
}

// The match at abc: a, ab and abc, each brought in by a link, then the
// walk past it from bc and ca. The match at bc arrives from abc by
// dropping a leading token: its c came with abc, an order-3 neuron.
TEST_F(AbcMemory, LinkedPassagesCarryTheOrderOfEachToken) {
  const std::vector<GeneratedPassage> passages =
      searchLinkedPassages(memory, random, a, c, LinkSearch{.linkOrder = 2, .maxSearch = 0, .extension = 2, .orders = true});
  ASSERT_EQ(passages.size(), 2u);
  for (const GeneratedPassage& passage : passages) {
    EXPECT_EQ(passage.words, (Ids{a, b, c, a, b}));
    // The topic has order 0, since no link chose it. Then b follows a (order 1) and c follows ab
    // (order 2), and the extension adds a after bc and b after ca, both order 2.
    EXPECT_EQ(passage.orders, (TokenOrders{0, 1, 2, 2, 2}));
  }
  // Orders are kept on request only. Without the flag the passage is still found, but its list of
  // orders stays empty.
  EXPECT_TRUE(searchLinkedPassages(memory, random, a, c, LinkSearch{.extension = 2})[0].orders.empty());
}

// Through a suffix that is a word neuron (link order 1), a token's order is
// that of the link that first brought it, before the search dropped the
// tokens ahead of it.
TEST_F(GenesisLinking, EveryOrderOfALinkedPassageNamesAContextOfTheMemory) {
  for (const bool wideAttention : {false, true}) {
    const LinkSearch search{.linkOrder = 1, .maxSearch = 100000, .extension = 20, .wideAttention = wideAttention,
                            .orders = true};
    const std::vector<GeneratedPassage> passages = searchLinkedPassages(memory, random, god, light, search);
    ASSERT_GE(passages.size(), 4u);
    for (const GeneratedPassage& passage : passages) {
      EXPECT_TRUE(testing::ordersNameContextsOfTheMemory(memory, passage.words, passage.orders));
      EXPECT_EQ(passage.words.front(), god);
    }
  }
}

TEST_F(GenesisMemory, ThePassagesAreTheTextInItsOrder) {
  for (const auto& [topic, target] : {std::pair<std::u16string, std::u16string>{u"God", u""}, {u"God", u"light"}}) {
    random.seed(3);
    const GeneratedText result = generateText(memory, random, settings, topic, target, GenerationOptions{.orders = true});
    std::u16string joined;
    for (const GeneratedPassage& passage : result.passages) {
      // A walk is a single passage with no separator, while each linked passage has one in front.
      // Joining them in the order given must rebuild the text exactly, so the passages are listed
      // as shuffled, not as found.
      joined += (target.empty() ? u"" : u"\n...\n") + decodeTokens(memory, passage.words);
      EXPECT_EQ(passage.orders.size(), passage.words.size());
      // No corpus index was passed, so there are no copy figures.
      EXPECT_FALSE(passage.copy);
    }
    EXPECT_EQ(joined, result.text);
    EXPECT_FALSE(result.text.empty());
  }
}

// Genesis generating from an index of its own corpus.
class GenesisCopyLimit : public GenesisMemory {
 protected:
  void SetUp() override {
    GenesisMemory::SetUp();
    // The index needs the corpus that training left in the memory, so it is filled after the base
    // set-up, and build must follow the last add. Generation gets a pointer to this member, which
    // lives as long as the fixture.
    index.add(memory.corpus());
    index.build();
  }
  // Sets the limit and seeds before each call, so equal arguments give equal text. The limit stays
  // in the settings afterwards: a test that then calls generateText itself must set its own.
  GeneratedText generate(const std::u16string& topic, const std::u16string& target, std::uint32_t seed,
                         std::int32_t limit) {
    settings.maxCopiedRun = limit;
    random.seed(seed);
    return generateText(memory, random, settings, topic, target, GenerationOptions{.corpus = &index});
  }
  CorpusIndex index;
};

// A walk over the limit is drawn again: the text kept is the one the same
// seed gives on the draw that many walks later without a limit.
TEST_F(GenesisCopyLimit, AWalkOverTheLimitIsDrawnAgain) {
  std::size_t redrawn = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (const std::u16string topic : {u"God", u""}) {
      const GeneratedText limited = generate(topic, u"", seed, 12);
      ASSERT_FALSE(limited.copyLimitUnmet) << seed;
      ASSERT_EQ(limited.passages.size(), 1u);
      EXPECT_LE(limited.passages[0].copy->longest.length, 12u);
      EXPECT_EQ(generate(topic, u"", seed, 12).text, limited.text);  // seeds repeat

      random.seed(seed);
      settings.maxCopiedRun = kNoCopyLimit;
      GeneratedText unlimited;
      // The drawn count includes the walk that was kept: with 3, two walks were refused and the
      // third stands. Reaching the same text by drawing that many walks without a limit shows that
      // refused walks use up random values like others and that measuring them uses none.
      for (std::size_t draw = 0; draw < limited.drawn; ++draw) unlimited = generateText(memory, random, settings, topic, u"", false);
      EXPECT_EQ(unlimited.text, limited.text) << seed;
      redrawn += limited.drawn > 1;
    }
  }
  EXPECT_GT(redrawn, 5u);  // the limit mattered
}

TEST_F(GenesisCopyLimit, NoWalkWithinTheTriesLeavesTheTextEmpty) {
  // Since each step of a walk follows a trained pair, a walk copies at least two tokens in a row
  // and cannot meet a limit of 1. The tries run out, and the shortest run among the refused walks
  // tells the caller how far off the limit was.
  const GeneratedText result = generate(u"God", u"", 1, 1);  // every pair of tokens was trained
  EXPECT_TRUE(result.copyLimitUnmet);
  EXPECT_EQ(result.text, u"");
  EXPECT_TRUE(result.passages.empty());
  EXPECT_EQ(result.drawn, static_cast<std::size_t>(kCopyTries));
  EXPECT_GE(result.shortestRefusedRun, 2u);
}

// Linked passages over the limit are left out; the others are the ones the
// same seed gives without a limit.
TEST_F(GenesisCopyLimit, LinkedPassagesOverTheLimitAreLeftOut) {
  settings.linkOrder = 1;
  settings.maxSearch = 20000;
  const auto passagesOf = [](const GeneratedText& result) {
    // A multiset, because the shuffle may order the passages differently in the two runs and equal
    // passages must still be counted separately.
    std::multiset<std::vector<NeuronId>> words;
    for (const GeneratedPassage& passage : result.passages) words.insert(passage.words);
    return words;
  };
  const GeneratedText all = generate(u"God", u"light", 4, kNoCopyLimit);
  std::multiset<std::vector<NeuronId>> expected;
  for (const GeneratedPassage& passage : all.passages)
    if (passage.copy->longest.length <= 8) expected.insert(passage.words);
  // The limit has to drop some passages and keep others, or the comparison below would prove
  // nothing.
  ASSERT_LT(expected.size(), all.passages.size());
  ASSERT_GT(expected.size(), 0u);

  const GeneratedText limited = generate(u"God", u"light", 4, 8);
  EXPECT_FALSE(limited.copyLimitUnmet);
  EXPECT_EQ(passagesOf(limited), expected);
  // Linked passages are filtered, not drawn again, so the count is that of the passages found,
  // including those left out.
  EXPECT_EQ(limited.drawn, all.passages.size());
  EXPECT_EQ(generate(u"God", u"light", 4, 8).text, limited.text);

  // A linked passage holds at least one trained pair, so with a limit of 1 none remains. That is
  // reported as an unmet limit, not as a search without a match.
  const GeneratedText none = generate(u"God", u"light", 4, 1);
  EXPECT_TRUE(none.copyLimitUnmet);
  EXPECT_EQ(none.text, u"");
}

// Without a corpus there is nothing to measure: the limit is not applied.
TEST_F(GenesisMemory, ALimitWithoutACorpusChangesNothing) {
  random.seed(2);
  const GeneratedText plain = generateText(memory, random, settings, u"God", u"", false);
  // With an index, a limit of 1 refuses every walk from this topic, so unchanged text shows that
  // the setting has no effect without one.
  settings.maxCopiedRun = 1;
  random.seed(2);
  const GeneratedText limited = generateText(memory, random, settings, u"God", u"", false);
  EXPECT_EQ(limited.text, plain.text);
  EXPECT_FALSE(limited.copyLimitUnmet);
}

}  // namespace
}  // namespace corvane
