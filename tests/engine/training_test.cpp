/*
 * Trains memories on small corpora and checks the neurons that result: first against tables for a
 * few letters, then against the rules that tie neurons to each other, and last against
 * bench::PlainModel, which raises activations at once. Settings are changed before trainCorpus,
 * which trains the fixture's memory; a second call goes on from what the first left unless the
 * memory is cleared or replaced. The comparisons give both models the same corpora in the same
 * order, because neurons are matched by id. They also cover stopped runs, progress reports,
 * repeated runs and activations that wrap.
 */
#include "test_support.h"

#include "engine/training.h"
#include "engine/training_run.h"

#include "bench/plain_model.h"
#include "persistence/corpus_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace corvane {
namespace {

using testing::EngineTest;
using testing::lettersCorpus;

// id, prefix, suffix, lastWord, order, activation
struct ExpectedNeuron {
  // A row's position in the table is the neuron's id, so these fields refer to other rows.
  // First-order neurons have -1 in all three.
  NeuronId prefix, suffix, lastWord;
  std::int32_t order, activation;
};

// Besides the listed fields, every neuron must have its id equal to its index and must come out of
// training with no searchParent and its flag clear. Links are not compared here.
void expectTable(const Memory& memory, const std::vector<ExpectedNeuron>& expected) {
  ASSERT_EQ(memory.neurons.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Neuron& n = memory.neurons[i];
    const ExpectedNeuron& e = expected[i];
    SCOPED_TRACE("neuron " + std::to_string(i));
    EXPECT_EQ(n.id, static_cast<NeuronId>(i));
    EXPECT_EQ(n.prefix, e.prefix);
    EXPECT_EQ(n.suffix, e.suffix);
    EXPECT_EQ(n.lastWord, e.lastWord);
    EXPECT_EQ(n.order, e.order);
    EXPECT_EQ(n.activation, e.activation);
    EXPECT_EQ(n.searchParent, kNoNeuron);
    EXPECT_FALSE(n.flag);
  }
}

std::vector<NeuronId> linksOf(const Memory& memory, NeuronId id) {
  auto span = memory.linksOf(id);
  return {span.begin(), span.end()};
}

class TrainingTest : public EngineTest {};

// The rows read as references: abc, id 6, has prefix ab (3), suffix bc (4) and last word c (2),
// and its order is one above its prefix's. The links run the other way, so the list of ab holds
// just 6. The words stay at activation 1 although each letter occurs twice.
TEST_F(TrainingTest, AbcabcGrowsThirdOrderNeuronsAtThresholdZero) {
  trainCorpus(lettersCorpus(u"abcabc"));
  expectTable(memory, {
      {-1, -1, -1, 1, 1}, {-1, -1, -1, 1, 1}, {-1, -1, -1, 1, 1},  // a b c
      {0, 1, 1, 2, 3},    {1, 2, 2, 2, 3},    {2, 0, 0, 2, 2},     // ab bc ca
      {3, 4, 2, 3, 2},    {4, 5, 0, 3, 1},    {5, 3, 1, 3, 1},     // abc bca cab
  });
  const std::vector<std::vector<NeuronId>> links = {{3}, {4}, {5}, {6}, {7}, {8}, {}, {}, {}};
  for (NeuronId id = 0; id < 9; ++id)
    EXPECT_EQ(linksOf(memory, id), links[static_cast<std::size_t>(id)]) << "links of " << id;
  EXPECT_EQ(memory.vocabulary, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(memory.wordNeuronIds, (std::vector<NeuronId>{0, 1, 2}));
}

// One neuron fewer than at threshold 0: bca is missing. The order of creation changes too, as cab
// now takes id 6 and abc id 7.
TEST_F(TrainingTest, ThresholdOneDelaysNeurogenesis) {
  settings.threshold = 1;
  trainCorpus(lettersCorpus(u"abcabc"));
  ASSERT_EQ(memory.neurons.size(), 8u);
  const Neuron& cab = memory.neurons[6];
  EXPECT_EQ((std::array{cab.prefix, cab.suffix, cab.lastWord}), (std::array<NeuronId, 3>{5, 3, 1}));
  const Neuron& abc = memory.neurons[7];
  EXPECT_EQ((std::array{abc.prefix, abc.suffix, abc.lastWord}), (std::array<NeuronId, 3>{3, 4, 2}));
}

// In this corpus each letter is followed by only one other letter, so no context branches and
// growth ends at the three words and three pairs. The pairs still reach the activations 3, 3 and 2
// that they have without the limit.
TEST_F(TrainingTest, LimitLayersNeedsABranchingContext) {
  settings.limitLayers = true;
  trainCorpus(lettersCorpus(u"abcabc"));
  ASSERT_EQ(memory.neurons.size(), 6u);
  EXPECT_EQ(memory.neurons[3].activation, 3);
  EXPECT_EQ(memory.neurons[4].activation, 3);
  EXPECT_EQ(memory.neurons[5].activation, 2);
}

// Two words, two pairs, two triples and one neuron of order 4 make seven. The last joins aba (4)
// and bab (5), which overlap in "ba", and ends in b (1).
TEST_F(TrainingTest, AbababGrowsUpToFourthOrder) {
  trainCorpus(lettersCorpus(u"ababab"));
  ASSERT_EQ(memory.neurons.size(), 7u);
  EXPECT_EQ(memory.neurons[4].order, 3);  // aba
  EXPECT_EQ(memory.neurons[5].order, 3);  // bab
  const Neuron& abab = memory.neurons[6];
  EXPECT_EQ(abab.order, 4);
  EXPECT_EQ((std::array{abab.prefix, abab.suffix, abab.lastWord}), (std::array<NeuronId, 3>{4, 5, 1}));
}

// Not even the word neurons of the corpus may be created once the stop has been requested.
TEST_F(TrainingTest, ARunStoppedBeforeItStartsTrainsNothing) {
  memory.replaceCorpus(lettersCorpus(u"abcabd"));
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(runTraining(memory, trainingOptionsOf(settings), stop.get_token()), TrainingOutcome::Stopped);
  EXPECT_TRUE(memory.neurons.empty());
}

// Every memory counts its generations from 0, so a corpus that trained one
// memory must not bring that memory's word ids to the next.
TEST_F(TrainingTest, ACorpusTakenFromAnotherMemoryTrainsAsANewOne) {
  trainCorpus(lettersCorpus(u"xyzxyzxyz"));
  Memory other;
  // Takes the first id here, so x, y and z must get 1, 2 and 3 instead of the 0, 1 and 2 they had
  // in the first memory. Word ids carried over with the corpus would be off by one, x standing for
  // w.
  other.addWordNeuron(u"w");
  other.replaceCorpus(memory.corpus());
  runTraining(other, trainingOptionsOf(settings));

  Memory fresh;
  fresh.addWordNeuron(u"w");
  fresh.replaceCorpus(lettersCorpus(u"xyzxyzxyz"));
  runTraining(fresh, trainingOptionsOf(settings));
  EXPECT_EQ(*other.vocabulary, *fresh.vocabulary);
  EXPECT_EQ(countTotals(other), countTotals(fresh));
  EXPECT_EQ(derivedStateMismatch(other), "");
}

// A second pass may grow longer contexts, so the neuron count may rise, but the three words must
// stay three. The pair ab, id 3, stands at 3 after one pass, so a higher value shows that the
// second pass found it again.
TEST_F(TrainingTest, SecondPassNeverDuplicatesWordNeurons) {
  trainCorpus(lettersCorpus(u"abcabc"));
  const std::size_t before = memory.neurons.size();
  trainCorpus(lettersCorpus(u"abcabc"));
  EXPECT_EQ(memory.vocabulary.size(), 3u);
  EXPECT_GE(memory.neurons.size(), before);
  EXPECT_GT(memory.neurons[3].activation, 3);  // ab raised again
}

TEST_F(TrainingTest, ClearedMemoryRetrainsToTheSameTable) {
  Corpus corpus = lettersCorpus(u"the cat sat on the mat and the cat ate");
  trainCorpus(corpus);
  // Rows hold prefix and suffix ids and are compared by position, so clearing must also make the
  // numbering start over: the same corpus has to create its neurons in the same order.
  std::vector<std::array<std::int64_t, 6>> first;
  for (const Neuron& n : memory.neurons) first.push_back({n.prefix, n.suffix, n.lastWord, n.order, n.activation, n.links.count});
  memory.clear();
  EXPECT_TRUE(memory.vocabulary.empty());
  EXPECT_TRUE(memory.wordNeuronIds.empty());
  trainCorpus(corpus);
  std::vector<std::array<std::int64_t, 6>> second;
  for (const Neuron& n : memory.neurons) second.push_back({n.prefix, n.suffix, n.lastWord, n.order, n.activation, n.links.count});
  EXPECT_EQ(first, second);
}

// Holds the model invariants on a corpus large enough for the continuation
// index to take over from list scans.
TEST_F(TrainingTest, RealCorpusKeepsTheModelInvariants) {
  std::u16string text;
  // As 7 and 26 share no factor, the step of 7 reaches all 26 letters. The space is then followed
  // by 28 different words: these 26, "and" and "then".
  for (int i = 0; i < 300; ++i) text += u"w" + std::u16string(1, static_cast<char16_t>(u'a' + (i * 7) % 26)) + u" and then ";
  trainCorpus(tokenizeToCorpus(text));
  for (const Neuron& n : memory.neurons) {
    if (n.order == 1) continue;
    SCOPED_TRACE("neuron " + std::to_string(n.id));
    EXPECT_EQ(n.order, memory.at(n.prefix).order + 1);
    // A suffix is strictly shorter than its neuron, so a suffix chain cannot loop and the walk
    // below comes to an end.
    EXPECT_LT(memory.at(n.suffix).order, n.order);
    auto siblings = memory.linksOf(n.prefix);
    EXPECT_EQ(std::count(siblings.begin(), siblings.end(), n.id), 1);
    NeuronId end = n.id;
    while (memory.at(end).suffix != kNoNeuron) end = memory.at(end).suffix;
    // Following suffixes drops words from the front until one is left, as in abc, bc, c, so the
    // end of the chain must be the stored last word.
    EXPECT_EQ(end, n.lastWord);
  }
  for (const Neuron& n : memory.neurons) {
    // Children of one context differ only in their last word. Two with the same one would be the
    // same continuation stored twice, which makes insert report false.
    std::set<NeuronId> lastWords;
    for (NeuronId child : memory.linksOf(n.id)) EXPECT_TRUE(lastWords.insert(memory.at(child).lastWord).second);
  }
}


// Training defers the raises of suffix chains and settles them at the end of
// a run; the plain model raises every chain at once, token by token. The two
// must agree on every neuron, across batches, thresholds and stops.
void expectSameAsPlain(const Memory& memory, const bench::PlainModel& plain) {
  // Neurons are matched by id, so both models must also have created them in the same order. Each
  // assertion leaves this function at the first difference, but the calling test goes on.
  ASSERT_EQ(memory.neurons.size(), plain.neuronCount());
  for (const Neuron& n : memory.neurons) {
    ASSERT_EQ(n.order, plain.order(n.id)) << "neuron " << n.id;
    ASSERT_EQ(n.suffix, plain.suffix(n.id)) << "neuron " << n.id;
    ASSERT_EQ(n.activation, plain.activation(n.id)) << "neuron " << n.id;
  }
  // The running total kept by the memory must equal a fresh count over its neurons.
  EXPECT_EQ(countTotals(memory).activationSum, memory.totals().activationSum);
}

Corpus genesisCorpus() { return tokenizeToCorpus(readCorpusText(CORVANE_SAMPLES_DIR "/genesis.txt")); }

// With a single word each context has at most one continuation, so the neurons form one long
// chain, one per order. The 12000 tokens used below also span two batches.
Corpus repeatedSpaces(std::size_t tokens) { return tokenizeToCorpus(std::u16string(tokens, u' ')); }

struct PlainCase {
  const char* name;
  // A function instead of a corpus, so that the text is read or built when the test runs and not
  // when the cases are registered.
  Corpus (*corpus)();
  std::int32_t threshold;
  bool limitLayers;
  friend void PrintTo(const PlainCase& c, std::ostream* out) { *out << c.name; }
};

// EngineTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TrainingAgreesWithPlainModel : public EngineTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(TrainingAgreesWithPlainModel, OnEveryNeuron) {
  const PlainCase& c = GetParam();
  const Corpus corpus = c.corpus();
  settings.threshold = c.threshold;
  settings.limitLayers = c.limitLayers;
  trainCorpus(corpus);
  bench::PlainModel plain(c.threshold, c.limitLayers);
  plain.train(corpus);
  expectSameAsPlain(memory, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Corpora, TrainingAgreesWithPlainModel,
    ::testing::Values(PlainCase{"genesis", genesisCorpus, 0, false}, PlainCase{"genesisThreshold2", genesisCorpus, 2, false},
                      PlainCase{"genesisLimitLayers", genesisCorpus, 0, true},
                      PlainCase{"repeatedSpaces", [] { return repeatedSpaces(12000); }, 0, false},
                      PlainCase{"repeatedSpacesThreshold1", [] { return repeatedSpaces(12000); }, 1, false}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST_F(TrainingTest, AStoppedRunSettlesWhatItTrained) {
  const Corpus corpus = genesisCorpus();
  memory.replaceCorpus(corpus);
  std::stop_source stop;
  EXPECT_EQ(runTraining(memory, trainingOptionsOf(settings), stop.get_token(),
                        [&](const TrainingProgress& progress) {
                          // Batches are counted from 1, so the stop is requested once the second
                          // is done and must take effect before the third.
                          if (progress.batch == 2) stop.request_stop();
                        }),
            TrainingOutcome::Stopped);
  bench::PlainModel plain;
  // Two batches share one token, so together they cover two strides and one token more, not two.
  plain.train(corpus.prefix(2 * kBatchStride + 1));
  expectSameAsPlain(memory, plain);
}

// The observer sees where the run stands after each batch: the tokens
// trained so far and totals as exact as a run stopped there would leave
// them, although activations below a chain head may still lag then.
TEST_F(TrainingTest, ARunReportsEveryBatchWithExactTotals) {
  const Corpus corpus = genesisCorpus();
  memory.replaceCorpus(corpus);
  std::vector<TrainingProgress> reports;
  ASSERT_EQ(runTraining(memory, trainingOptionsOf(settings), {},
                        [&](const TrainingProgress& progress) { reports.push_back(progress); }),
            TrainingOutcome::Completed);

  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(corpus.size()));
  ASSERT_EQ(reports.size(), batches.size());
  for (std::size_t k = 0; k < reports.size(); ++k) {
    const TrainingProgress& progress = reports[k];
    SCOPED_TRACE("batch " + std::to_string(k + 1));
    EXPECT_EQ(progress.batch, k + 1);
    EXPECT_EQ(progress.batchCount, batches.size());
    EXPECT_EQ(progress.corpusTokens, corpus.size());
    // The end of a batch counts the shared boundary token once: after two full batches this is
    // 20001, not 20002.
    EXPECT_EQ(progress.tokensTrained, static_cast<std::size_t>(batches[k].end));
    // A new model for each report, trained from the first token up to where the report stands,
    // gives the totals of a run that ended there.
    bench::PlainModel plain;
    plain.train(corpus.prefix(progress.tokensTrained));
    StatisticTotals expected;
    for (int id = 0; id < static_cast<int>(plain.neuronCount()); ++id) {
      expected.activationSum += plain.activation(id);
      expected.orderSum += plain.order(id);
      expected.maxOrder = std::max(expected.maxOrder, plain.order(id));
    }
    EXPECT_EQ(progress.neurons, static_cast<std::int64_t>(plain.neuronCount()));
    EXPECT_EQ(progress.totals.activationSum, expected.activationSum);
    EXPECT_EQ(progress.totals.orderSum, expected.orderSum);
    EXPECT_EQ(progress.totals.maxOrder, expected.maxOrder);
  }
  EXPECT_EQ(reports.back().percent(), 100);
  EXPECT_EQ(reports.back().tokensTrained, corpus.size());
  EXPECT_EQ(reports.back().totals, countTotals(memory)) << "the activations are exact once the run returns";
}

TEST_F(TrainingTest, ARunNeedsTenThousandTokensAndSaysHowManyItHas) {
  struct Case {
    std::size_t tokens;
    TrainingCheck::Refusal refusal;
  };
  // Each space is a token of its own, so the corpus has exactly the wanted size, and the pair of
  // cases shows that the minimum itself is allowed.
  for (const Case& c : {Case{9999, TrainingCheck::Refusal::CorpusTooSmall}, Case{10000, TrainingCheck::Refusal::None}}) {
    memory.replaceCorpus(repeatedSpaces(c.tokens));
    const TrainingCheck check = checkTrainingAllowed(memory);
    EXPECT_EQ(check.refusal, c.refusal) << c.tokens;
    EXPECT_EQ(check.allowed(), c.refusal == TrainingCheck::Refusal::None) << c.tokens;
    EXPECT_EQ(check.corpusTokens, c.tokens);
    EXPECT_EQ(check.minimumCorpusTokens, 10000u);
    EXPECT_EQ(check.maximumNeurons, 20000001u);
  }
}

// A second run starts from the activations the first one left and carries
// down the chains only what it added itself.
TEST_F(TrainingTest, ASecondRunCarriesOnlyWhatItAdded) {
  const Corpus whole = genesisCorpus();
  const Corpus first = whole.prefix(12000);
  trainCorpus(first);
  // The whole text begins with the 12000 tokens just trained, so many neurons already carry
  // activations. Passing those down the chains again would count them twice and break the
  // comparison.
  trainCorpus(whole);
  bench::PlainModel plain;
  plain.train(first);
  plain.train(whole);
  expectSameAsPlain(memory, plain);
}

// Activations are 32-bit and wrap. Close to the top, training raises them
// one by one again: from the start of a run (2 below the top: they wrap), or
// from the batch where they could reach it (15000 below: the first batch
// defers, the second cannot).
TEST_F(TrainingTest, ActivationsNearTheTopAreRaisedOneByOne) {
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  const Corpus second = genesisCorpus();
  const Corpus first = second.prefix(12000);
  // A full batch takes 10000 steps from token to token. With 15000 to spare the first batch cannot
  // reach the top, but two batches could add 20000.
  for (std::int32_t below : {2, 15000}) {
    SCOPED_TRACE("activations " + std::to_string(below) + " below the top");
    memory = Memory();  // each case starts from an empty model
    trainCorpus(first);
    bench::PlainModel plain;
    plain.train(first);
    // Only the activations change, and the plain model gets the same value below, so both enter
    // the second run with equal neurons.
    rebuildModel([&](MemoryBuilder& b) {
      for (Neuron& n : b.records()) n.activation = kTop - below;
    });
    plain.setAllActivations(kTop - below);
    trainCorpus(second);
    plain.train(second);
    expectSameAsPlain(memory, plain);
    if (below == 2) {
      // A raise past the top lands on the lowest negative value, so a negative activation proves a
      // wrap. Without this check the models could agree merely because no neuron got that far.
      const auto wrapped = [](const Neuron& n) { return n.activation < 0; };
      EXPECT_TRUE(std::any_of(memory.neurons.begin(), memory.neurons.end(), wrapped)) << "nothing wrapped";
    }
  }
}

}  // namespace
}  // namespace corvane
