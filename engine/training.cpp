#include "engine/training.h"

#include "engine/memory.h"

namespace corvane {

namespace {

// Fills memory.batchIds with the word neuron of each token, registering
// tokens the vocabulary does not hold yet in order of first appearance.
void registerBatchTokens(std::int32_t begin, std::int32_t end) {
  std::vector<NeuronId>& cache = memory.corpus.wordIdCache(memory.generation);
  memory.batchIds.clear();
  memory.batchIds.reserve(static_cast<std::size_t>(end - begin));
  for (std::int32_t i = begin; i < end; ++i) {
    std::uint32_t type = memory.corpus.typeAt(static_cast<std::size_t>(i));
    NeuronId& id = cache[type];
    if (id == kNoNeuron) {
      const std::u16string& token = memory.corpus.types()[type];
      auto known = memory.wordToId.find(token);
      id = known != memory.wordToId.end() ? known->second : addWordNeuron(token);
    }
    memory.batchIds.push_back(id);
  }
}

// Every pair of neighbouring tokens gets a two-token neuron. A two-token
// neuron's suffix is its last word, so the continuation look-up by last
// word finds it.
void ensurePairNeurons() {
  const std::vector<NeuronId>& ids = memory.batchIds;
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    NeuronId a = ids[i], b = ids[i + 1];
    if (findContinuation(a, b) == kNoNeuron) createNeuron(a, b, b);
  }
}

// Raises L and every neuron on its suffix chain except the final word neuron.
void raiseSuffixChain(NeuronId continuation) {
  for (NeuronId id = continuation; memory.at(id).suffix != kNoNeuron; id = memory.at(id).suffix) raiseActivation(id);
}

struct WalkRules {
  std::uint32_t branchingLinks;  // a fallback context with more links than this allows a new neuron
  std::int32_t threshold;
};

void walkContexts(const WalkRules& rules) {
  const std::vector<NeuronId>& ids = memory.batchIds;
  NeuronId context = ids[0];
  for (std::size_t i = 1; i < ids.size(); ++i) {
    NeuronId word = ids[i];
    NeuronId origin = context;
    bool branching = false;
    NeuronId continuation = findContinuation(context, word);
    while (continuation == kNoNeuron) {
      context = memory.at(context).suffix;
      // Only a model loaded from a damaged file can run off the chain; skip
      // such a step rather than follow -1.
      if (context == kNoNeuron) break;
      if (memory.at(context).links.count > rules.branchingLinks) branching = true;
      continuation = findContinuation(context, word);
    }
    if (continuation == kNoNeuron) {
      context = word;
      continue;
    }
    std::int32_t before = memory.at(continuation).activation;
    raiseSuffixChain(continuation);
    if (branching && before > rules.threshold) createNeuron(origin, continuation, word);
    context = continuation;
  }
}

}  // namespace

void trainBatch(std::int32_t begin, std::int32_t end) {
  const bool running = trainingActive.load();
  const WalkRules rules{settings.limitLayers ? 1u : 0u, settings.threshold};

  registerBatchTokens(begin, end);
  if (!running || memory.batchIds.size() < 2) return;
  ensurePairNeurons();
  walkContexts(rules);
}

}  // namespace corvane
