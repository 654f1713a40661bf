// Memories the walk and generation tests run on.
#pragma once

#include <span>

#include "engine/memory.h"
#include "persistence/corpus_reader.h"
#include "test_support.h"

namespace corvane::testing {

// a b c a b c trained in one batch, threshold 0, limitLayers off. Every
// context has a single continuation, so walks and searches on it are
// deterministic.
class AbcMemory : public EngineTest {
 protected:
  enum : NeuronId { a, b, c, ab, bc, ca, abc, bca, cab };
  void SetUp() override {
    EngineTest::SetUp();
    trainCorpus(lettersCorpus(u"abcabc"));
    ASSERT_EQ(memory.neurons.size(), 9u);
  }
};

// The book of Genesis, about 80,000 tokens: a memory of realistic shape.
class GenesisMemory : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trainCorpus(tokenizeToCorpus(readCorpusText(genesisPath())));
  }
};

// Training makes a two-token neuron of every pair of neighbouring tokens,
// so a pair without one never occurred in the corpus.
inline ::testing::AssertionResult neighboursWereTrained(std::span<const NeuronId> words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    if (memory.findContinuation(words[i - 1], words[i]) == kNoNeuron)
      return ::testing::AssertionFailure() << "untrained pair at " << i << ": " << words[i - 1] << ", " << words[i];
  return ::testing::AssertionSuccess();
}

}  // namespace corvane::testing
