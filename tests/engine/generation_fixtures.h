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
inline ::testing::AssertionResult neighboursWereTrained(const Memory& memory, std::span<const NeuronId> words) {
  for (std::size_t i = 1; i < words.size(); ++i)
    if (memory.findContinuation(words[i - 1], words[i]) == kNoNeuron)
      return ::testing::AssertionFailure() << "untrained pair at " << i << ": " << words[i - 1] << ", " << words[i];
  return ::testing::AssertionSuccess();
}

// A token chosen through a link of order k continues the k tokens before
// it: those and the token form a neuron of the memory. Only a passage's
// first token may have order 0 (no link chose it).
inline ::testing::AssertionResult ordersNameContextsOfTheMemory(const Memory& memory,
                                                                std::span<const NeuronId> words,
                                                                std::span<const std::int32_t> orders) {
  if (words.size() != orders.size())
    return ::testing::AssertionFailure() << words.size() << " words, " << orders.size() << " orders";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto order = static_cast<std::size_t>(orders[i]);
    if (orders[i] < 0 || order > i || (i > 0 && order == 0))
      return ::testing::AssertionFailure() << "order " << orders[i] << " at " << i;
    NeuronId context = order == 0 ? kNoNeuron : words[i - order];
    for (std::size_t j = i - order + 1; order > 0 && j <= i && context != kNoNeuron; ++j)
      context = memory.findContinuation(context, words[j]);
    if (order > 0 && context == kNoNeuron)
      return ::testing::AssertionFailure() << "no neuron of order " << order + 1 << " ends at " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace corvane::testing
