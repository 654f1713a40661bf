// Pruning against a naive reading of its rule, and the derived state of
// models reached by every path: trained, loaded, pruned, trained on after.
#include "test_support.h"

#include <array>
#include <limits>

#include "engine/generation.h"
#include "engine/prune.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

using testing::EngineTest;
using testing::lettersCorpus;

// A model's stored parts as plain values. A neuron: id, activation, order,
// prefix, suffix, searchParent, lastWord, flag.
struct StoredModel {
  std::u16string name;
  std::vector<std::array<std::int32_t, 8>> neurons;
  std::vector<std::vector<NeuronId>> links;
  std::vector<std::u16string> vocabulary;
  std::vector<NeuronId> wordNeuronIds;
  std::vector<std::int32_t> excludedIds;
  bool operator==(const StoredModel&) const = default;
};

StoredModel storedPartsOf(const Memory& m) {
  StoredModel s{m.name(), {}, {}, m.vocabulary, m.wordNeuronIds, m.excludedIds};
  for (const Neuron& n : m.neurons) {
    s.neurons.push_back({n.id, n.activation, n.order, n.prefix, n.suffix, n.searchParent, n.lastWord,
                         static_cast<std::int32_t>(n.flag)});
    const auto links = m.linksOf(n.id);
    s.links.emplace_back(links.begin(), links.end());
  }
  return s;
}

enum { kId, kActivation, kOrder, kPrefix, kSuffix, kSearchParent, kLastWord, kFlag };

// The rule read literally: drop whatever breaks it until nothing does.
std::vector<bool> keptNaively(const StoredModel& m, std::int32_t minActivation) {
  std::vector<bool> kept(m.neurons.size(), true);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t j = 0; j < m.neurons.size(); ++j) {
      const auto& n = m.neurons[j];
      if (!kept[j] || n[kOrder] == 1) continue;
      if (n[kActivation] < minActivation || !kept[static_cast<std::size_t>(n[kPrefix])] ||
          !kept[static_cast<std::size_t>(n[kSuffix])]) {
        kept[j] = false;
        changed = true;
      }
    }
  }
  return kept;
}

// What is kept, renumbered.
StoredModel prunedNaively(const StoredModel& m, std::int32_t minActivation) {
  const std::vector<bool> kept = keptNaively(m, minActivation);
  std::vector<NeuronId> newId(m.neurons.size(), kNoNeuron);
  NeuronId next = 0;
  for (std::size_t j = 0; j < m.neurons.size(); ++j)
    if (kept[j]) newId[j] = next++;
  const auto renumber = [&](NeuronId id) { return id < 0 ? id : newId[static_cast<std::size_t>(id)]; };
  StoredModel p{m.name, {}, {}, m.vocabulary, {}, {}};
  for (NeuronId id : m.wordNeuronIds) p.wordNeuronIds.push_back(renumber(id));
  for (std::int32_t id : m.excludedIds)
    if (kept[static_cast<std::size_t>(id)]) p.excludedIds.push_back(renumber(id));
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    if (!kept[j]) continue;
    auto n = m.neurons[j];
    n[kId] = newId[j];
    for (int field : {kPrefix, kSuffix, kLastWord}) n[field] = renumber(n[field]);
    n[kSearchParent] = kNoNeuron;
    p.neurons.push_back(n);
    std::vector<NeuronId>& list = p.links.emplace_back();
    for (NeuronId child : m.links[j])
      if (kept[static_cast<std::size_t>(child)]) list.push_back(newId[static_cast<std::size_t>(child)]);
  }
  return p;
}

// Neurons the rule removes although they are activated enough and their
// prefix stays: their suffix chain was cut below them.
std::size_t cutInTheMiddle(const StoredModel& m, std::int32_t minActivation) {
  const std::vector<bool> kept = keptNaively(m, minActivation);
  std::size_t cut = 0;
  for (const auto& n : m.neurons)
    if (n[kOrder] > 1 && n[kActivation] >= minActivation && kept[static_cast<std::size_t>(n[kPrefix])] &&
        !kept[static_cast<std::size_t>(n[kSuffix])])
      ++cut;
  return cut;
}

class PruneTest : public EngineTest {
 protected:
  // A small model with long suffix chains, some excluded ids, and the
  // searchParents of a link search. Training raises a suffix whenever its
  // neuron, so a file's activations are changed here to cut chains in the
  // middle: every third neuron of order 2 drops to 1.
  void trainSmallModel() {
    settings.threshold = 1;
    trainCorpus(lettersCorpus(u"abcabdabcabeabcabdabcabfabcxbcabcab"));
    rebuildModel([](MemoryBuilder& b) {
      for (Neuron& n : b.records())
        if (n.order == 2 && n.id % 3 == 0) n.activation = 1;
    });
    memory.rename(u"small");
    memory.setExcludedIds({0, 9, 4});
    searchLinks(memory, random, memory.findWord(u"a"), memory.findWord(u"c"), 1, 0, 0);
  }
};

// What the naive pruning of `m` keeps, counted.
PruneCounts countedNaively(const StoredModel& m, std::int32_t minActivation) {
  const StoredModel pruned = prunedNaively(m, minActivation);
  PruneCounts counts{pruned.neurons.size(), 0, pruned.excludedIds.size()};
  for (const auto& list : pruned.links) counts.links += list.size();
  return counts;
}

TEST_F(PruneTest, KeepsWhatANaiveReadingOfTheRuleKeeps) {
  trainSmallModel();
  const StoredModel original = storedPartsOf(memory);
  const PruneCountTable table(memory);
  std::size_t cut = 0;
  for (std::int32_t n : {1, 2, 3, 4, 6, 10, 1000}) {
    SCOPED_TRACE("min activation " + std::to_string(n));
    const Memory pruned = pruneModel(memory, n);
    EXPECT_EQ(storedPartsOf(pruned), prunedNaively(original, n));
    EXPECT_EQ(derivedStateMismatch(pruned), "");
    EXPECT_EQ(table.at(n), countedNaively(original, n));
    EXPECT_EQ(pruneCounts(memory, n), table.at(n));
    cut += cutInTheMiddle(original, n);
  }
  EXPECT_GT(table.at(1).excluded, table.at(1000).excluded) << "the cases remove an excluded id";
  EXPECT_GT(cut, 0u) << "no case removes a neuron whose prefix stays";
  EXPECT_EQ(storedPartsOf(memory), original) << "the pruned model is built aside";
}

// A model whose records do not list every prefix and suffix first, as a
// file may: `abc` (4) comes before its suffix `bc` (5) and its prefix `ab`
// (6), and `xabc` (9) after its suffix `abc`, whose chain length is not
// known when `xabc` is reached.
Memory outOfOrderModel(std::int32_t bcActivation, std::int32_t othersActivation = 5) {
  MemoryBuilder b;
  b.vocabulary() = {u"a", u"b", u"c", u"x"};
  b.wordNeuronIds() = {0, 1, 2, 3};
  const auto record = [&](std::int32_t order, NeuronId prefix, NeuronId suffix, NeuronId lastWord,
                          std::int32_t activation) {
    Neuron n;
    n.id = static_cast<NeuronId>(b.records().size());
    n.order = order;
    n.prefix = prefix;
    n.suffix = suffix;
    n.lastWord = lastWord;
    n.activation = activation;
    b.records().push_back(n);
  };
  for (int word = 0; word < 4; ++word) record(1, kNoNeuron, kNoNeuron, kNoNeuron, 1);
  record(3, 6, 5, 2, othersActivation);  // 4 abc
  record(2, 1, 2, 2, bcActivation);      // 5 bc
  record(2, 0, 1, 1, othersActivation);  // 6 ab
  record(2, 3, 0, 0, othersActivation);  // 7 xa
  record(3, 7, 6, 1, othersActivation);  // 8 xab
  record(4, 8, 4, 2, othersActivation);  // 9 xabc
  const std::vector<std::vector<NeuronId>> lists = {{6}, {5}, {}, {7}, {}, {}, {4}, {8}, {9}, {}};
  b.reserveLinkSlots(2 * lists.size());
  for (std::size_t j = 0; j < lists.size(); ++j)
    std::copy(lists[j].begin(), lists[j].end(), b.reserveLinks(j, static_cast<std::uint32_t>(lists[j].size())));
  return b.build();
}

TEST_F(PruneTest, DecidesANeuronAfterTheNeuronsItNeedsWhereverTheyStand) {
  for (std::int32_t bc : {1, 5}) {
    SCOPED_TRACE("bc activated " + std::to_string(bc));
    const Memory m = outOfOrderModel(bc);
    const Memory pruned = pruneModel(m, 2);
    EXPECT_EQ(storedPartsOf(pruned), prunedNaively(storedPartsOf(m), 2));
    EXPECT_EQ(pruned.neurons.size(), bc >= 2 ? 10u : 7u);  // abc and xabc go with bc
  }
}

// Counts at every minimum activation, where levels are counted by value
// and where they are sorted (from 65536 on), up to the largest one.
TEST_F(PruneTest, CountsAtEveryActivationMatchTheNaiveRule) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t bc, others, wordsOnlyFrom;
  } models[] = {{1, 5, 6}, {5, 2, 6}, {70000, 1 << 20, 1 << 20 | 1}, {65536, kMost, kMost}, {-3, 0, 1}};
  for (const auto& model : models) {
    SCOPED_TRACE("bc " + std::to_string(model.bc) + ", others " + std::to_string(model.others));
    const Memory m = outOfOrderModel(model.bc, model.others);
    const PruneCountTable table(m);
    EXPECT_EQ(table.wordsOnlyFrom(), model.wordsOnlyFrom);
    for (std::int32_t n : {1, 2, 3, 5, 6, 65535, 65536, 65537, 69999, 70000, 70001, 1 << 20, (1 << 20) + 1, kMost}) {
      SCOPED_TRACE("min activation " + std::to_string(n));
      EXPECT_EQ(table.at(n), countedNaively(storedPartsOf(m), n));
    }
    if (model.wordsOnlyFrom < kMost) {
      EXPECT_EQ(table.at(model.wordsOnlyFrom).neurons, 4u) << "the words alone";
    }
  }
}

// Built, or loaded from a file in the same order.
TEST_F(PruneTest, ChainLengthsDoNotDependOnTheOrderOfTheRecords) {
  Memory built = outOfOrderModel(5);
  EXPECT_EQ(built.at(9).chainLength, 3u);
  EXPECT_EQ(derivedStateMismatch(built), "");
  memory.replaceWith(built);
  testing::TestFolder folder("corvane-out-of-order");
  ASSERT_EQ(saveMemory(memory, folder.file("m.mem")), 1);
  memory.clear();
  ASSERT_EQ(loadMemory(memory, folder.file("m.mem")), 1);
  EXPECT_EQ(memory.at(9).chainLength, 3u);
  EXPECT_EQ(derivedStateMismatch(memory), "");
}

class ModelPathTest : public PruneTest {
 protected:
  void SetUp() override {
    PruneTest::SetUp();
    memory.replaceCorpus(tokenizeToCorpus(readCorpusText(testing::genesisPath())));
  }
  std::string file(const std::string& name) const { return folder_.file(name); }
  testing::TestFolder folder_{"corvane-prune"};
};

// The one check every model must pass, whichever way it came: its derived
// state is what building it anew from its stored parts gives.
TEST_F(ModelPathTest, EveryPathLeavesTheDerivedStateWhole) {
  settings.threshold = 1;
  runTraining(memory, trainingOptionsOf(settings));
  EXPECT_EQ(derivedStateMismatch(memory), "") << "trained";
  ASSERT_EQ(saveMemory(memory, file("trained.mem")), 1);

  memory.clear();
  loadMemory(memory, file("trained.mem"));
  EXPECT_EQ(derivedStateMismatch(memory), "") << "loaded";
  runTraining(memory, trainingOptionsOf(settings));
  EXPECT_EQ(derivedStateMismatch(memory), "") << "trained on after a load";

  Memory pruned = pruneModel(memory, 3);
  EXPECT_EQ(derivedStateMismatch(pruned), "") << "pruned";
  memory.replaceWith(pruned);
  runTraining(memory, trainingOptionsOf(settings));
  EXPECT_EQ(derivedStateMismatch(memory), "") << "trained on after pruning";
}

// A pruned file passes every rule of the loader, loads as it was written,
// trains on as the pruned model itself does, and generates.
TEST_F(ModelPathTest, PrunedFilesLoadGenerateAndTrainOn) {
  settings.threshold = 2;
  runTraining(memory, trainingOptionsOf(settings));
  Memory pruned = pruneModel(memory, 4);
  ASSERT_LT(pruned.neurons.size(), memory.neurons.size());
  Memory inMemory = pruned;
  memory.replaceWith(pruned);
  const MemoryInfoMap figures = memoryInfo(memory);
  const StoredModel written = storedPartsOf(memory);
  ASSERT_EQ(saveMemory(memory, file("pruned.mem")), 1);

  memory.clear();
  ASSERT_EQ(loadMemory(memory, file("pruned.mem")), 1);
  EXPECT_EQ(storedPartsOf(memory), written);
  EXPECT_EQ(memoryInfo(memory), figures);
  runTraining(memory, trainingOptionsOf(settings));
  const StoredModel trainedFromFile = storedPartsOf(memory);
  memory.replaceWith(inMemory);
  runTraining(memory, trainingOptionsOf(settings));
  EXPECT_EQ(storedPartsOf(memory), trainedFromFile);
  EXPECT_EQ(derivedStateMismatch(memory), "");

  settings.linkOrder = 1;
  EXPECT_FALSE(generateText(memory, random, settings, u"God", u"", false).text.empty());
  EXPECT_FALSE(generateText(memory, random, settings, u"God", u"light", false).text.empty());
}

}  // namespace
}  // namespace corvane
