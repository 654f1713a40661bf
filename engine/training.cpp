#include "engine/training.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "engine/memory.h"

namespace corvane {

namespace {

// Fills `ids` with the word neuron of each token, registering tokens the
// vocabulary does not hold yet in order of first appearance.
void registerBatchTokens(Memory& memory, std::int32_t begin, std::int32_t end, std::vector<NeuronId>& ids) {
  const Corpus& corpus = memory.corpus();
  std::vector<NeuronId>& cache = corpus.wordIdCache(memory.generation());
  ids.clear();
  ids.reserve(static_cast<std::size_t>(end - begin));
  for (std::int32_t i = begin; i < end; ++i) {
    std::uint32_t type = corpus.typeAt(static_cast<std::size_t>(i));
    NeuronId& id = cache[type];
    if (id == kNoNeuron) {
      const std::u16string& token = corpus.types()[type];
      id = memory.findWord(token);
      if (id == kNoNeuron) id = memory.addWordNeuron(token);
    }
    ids.push_back(id);
  }
}

// Every pair of neighbouring tokens gets a two-token neuron. A two-token
// neuron's suffix is its last word, so the continuation look-up by last
// word finds it. The pairs are all known up front, so their look-ups are
// prefetched in two steps ahead of use: the context's record, then the link
// block or index slot that record points to.
void ensurePairNeurons(Memory& memory, const std::vector<NeuronId>& ids) {
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    if (i + 2 * kAhead < ids.size()) __builtin_prefetch(&memory.at(ids[i + 2 * kAhead]));
    if (i + kAhead + 1 < ids.size()) memory.prefetchContinuation(ids[i + kAhead], ids[i + kAhead + 1]);
    NeuronId a = ids[i], b = ids[i + 1];
    if (memory.findContinuation(a, b) == kNoNeuron) memory.createNeuron(a, b, b);
  }
}

// Raises L and every neuron on its suffix chain except the final word neuron.
void raiseSuffixChain(Memory& memory, NeuronId continuation) {
  for (NeuronId id = continuation; memory.at(id).suffix != kNoNeuron; id = memory.at(id).suffix)
    memory.raiseActivation(id);
}

// A failed look-up falls back to the suffix: loading its record alongside
// the look-up overlaps the two cache misses.
void prefetchSuffixOf(const Memory& memory, NeuronId context) {
  const NeuronId suffix = memory.at(context).suffix;
  if (suffix != kNoNeuron) __builtin_prefetch(&memory.at(suffix));
}

// `branchingLinks`: a fallback context with more links than this allows a
// new neuron. `raiseChain(L)` raises L's chain and answers whether L's
// activation was above the threshold before.
template <typename RaiseChain>
void walkContexts(Memory& memory, const std::vector<NeuronId>& ids, std::uint32_t branchingLinks,
                  RaiseChain&& raiseChain) {
  NeuronId context = ids[0];
  for (std::size_t i = 1; i < ids.size(); ++i) {
    NeuronId word = ids[i];
    NeuronId origin = context;
    bool branching = false;
    prefetchSuffixOf(memory, context);
    NeuronId continuation = memory.findContinuation(context, word);
    while (continuation == kNoNeuron) {
      context = memory.at(context).suffix;
      // Only a model loaded from a damaged file can run off the chain; skip
      // such a step rather than follow -1.
      if (context == kNoNeuron) break;
      prefetchSuffixOf(memory, context);
      if (memory.at(context).links.count > branchingLinks) branching = true;
      continuation = memory.findContinuation(context, word);
    }
    if (continuation == kNoNeuron) {
      context = word;
      continue;
    }
    // The next look-up starts from the continuation: its record and, for a
    // well-linked one, its index slot are fetched side by side.
    if (i + 1 < ids.size()) memory.prefetchIndexedContinuation(continuation, ids[i + 1]);
    const bool aboveThreshold = raiseChain(continuation);
    if (branching && aboveThreshold) memory.createNeuron(origin, continuation, word);
    context = continuation;
  }
}

// What deferring raises relies on, read off the model in one pass: every
// suffix comes before its neuron in the table (so a pass from the end
// carries the counts down each chain in order), and the least and largest
// activation.
struct ChainSurvey {
  bool suffixesPrecede = true;
  std::int32_t leastActivation = 1;
  std::int32_t largestActivation = 1;
};

ChainSurvey surveyChains(const Memory& memory) {
  ChainSurvey survey;
  for (std::size_t k = 0; k < memory.neurons.size(); ++k) {
    const Neuron& neuron = memory.neurons[k];
    survey.leastActivation = std::min(survey.leastActivation, neuron.activation);
    survey.largestActivation = std::max(survey.largestActivation, neuron.activation);
    if (neuron.suffix != kNoNeuron && static_cast<std::size_t>(neuron.suffix) >= k) {
      survey.suffixesPrecede = false;
      return survey;
    }
  }
  return survey;
}

// Reserving a large table ahead spares copying it as it grows; its pages
// are only touched as it fills. Without the room, it grows as it always can.
template <typename Table>
void reserveIfPossible(Table& table, std::size_t size) {
  try {
    table.reserve(size);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

}  // namespace

TrainingSession::TrainingSession(Memory& m, const TrainingOptions& options, std::size_t tokens)
    : memory_(m), options_(options) {
  // At most a new word, a pair and a longer context per token.
  try {
    m.reserveNeurons(std::min(kMaxNeurons, m.neurons.size() + 3 * tokens));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  const ChainSurvey survey = surveyChains(m);
  lowestActivation_ = std::min(survey.leastActivation, 1);
  deferring_ = survey.suffixesPrecede && lowestActivation_ > options_.threshold;
  headroom_ = std::int64_t{std::numeric_limits<std::int32_t>::max()} - survey.largestActivation;
  if (deferring_) deferring_ = recordStartActivations();
}

// False when there is no room for the copy: the session raises one by one then.
bool TrainingSession::recordStartActivations() noexcept {
  reserveIfPossible(startActivations_, memory_.neurons.size());
  if (startActivations_.capacity() < memory_.neurons.size()) return false;
  for (const Neuron& neuron : memory_.neurons) startActivations_.push_back(neuron.activation);
  return true;
}

TrainingSession::~TrainingSession() { settle(); }

void TrainingSession::settle() noexcept {
  if (!deferring_) return;
  memory_.carryChainRaises(startActivations_);
  LargeTable<std::int32_t>().swap(startActivations_);
  deferring_ = false;
}

void TrainingSession::trainBatch(std::int32_t begin, std::int32_t end) {
  const std::size_t neuronsBefore = memory_.neurons.size();
  trainTokens(begin, end);
  commitNeuronPagesAhead(neuronsBefore);
}

// The next batches will likely add about as many neurons as this one did:
// the large page they reach next is committed on another thread meanwhile,
// early enough that a busy machine's worker still has several batches' time
// for it. The table grows by a large page at a time anyway, so the peak
// memory rises by one at most.
void TrainingSession::commitNeuronPagesAhead(std::size_t neuronsBefore) {
  const LargeTable<Neuron>& table = *memory_.neurons;
  if (table.capacity() * sizeof(Neuron) < kLargeBlock) return;  // a heap block, not pages of its own
  const std::size_t added = table.size() - neuronsBefore;
  const std::size_t ahead = std::min(table.capacity(), table.size() + 2 * added + kLargePage / sizeof(Neuron));
  neuronPages_.request(table.data() + table.size(), table.data() + ahead);
}

void TrainingSession::trainTokens(std::int32_t begin, std::int32_t end) {
  Memory& memory = memory_;
  const std::int32_t threshold = options_.threshold;
  // Each token raises an activation once at most; past the headroom, or
  // with a threshold that asks for the activations themselves, raise them
  // one by one again.
  headroom_ -= end - begin;
  if (deferring_ && (headroom_ < 0 || threshold >= lowestActivation_)) settle();
  const std::uint32_t branchingLinks = options_.limitLayers ? 1u : 0u;

  registerBatchTokens(memory, begin, end, batchIds_);
  if (batchIds_.size() < 2) return;
  ensurePairNeurons(memory, batchIds_);
  if (deferring_) {
    // Every activation is known to stay above the threshold.
    walkContexts(memory, batchIds_, branchingLinks, [&memory](NeuronId continuation) {
      memory.raiseChainHead(continuation);
      return true;
    });
  } else {
    walkContexts(memory, batchIds_, branchingLinks, [&memory, threshold](NeuronId continuation) {
      const bool above = memory.at(continuation).activation > threshold;
      raiseSuffixChain(memory, continuation);
      return above;
    });
  }
}

void trainBatch(Memory& m, const TrainingOptions& options, std::int32_t begin, std::int32_t end) {
  TrainingSession session(m, options, static_cast<std::size_t>(end - begin));
  session.trainBatch(begin, end);
}

}  // namespace corvane
