#include "engine/training.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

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
// word finds it. The pairs are all known up front, so their look-ups are
// prefetched in two steps ahead of use: the context's record, then the link
// block or index slot that record points to.
void ensurePairNeurons() {
  constexpr std::size_t kAhead = 8;
  const std::vector<NeuronId>& ids = memory.batchIds;
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    if (i + 2 * kAhead < ids.size()) __builtin_prefetch(&memory.at(ids[i + 2 * kAhead]));
    if (i + kAhead + 1 < ids.size()) prefetchContinuation(ids[i + kAhead], ids[i + kAhead + 1]);
    NeuronId a = ids[i], b = ids[i + 1];
    if (findContinuation(a, b) == kNoNeuron) createNeuron(a, b, b);
  }
}

// Raises L and every neuron on its suffix chain except the final word neuron.
void raiseSuffixChain(NeuronId continuation) {
  for (NeuronId id = continuation; memory.at(id).suffix != kNoNeuron; id = memory.at(id).suffix) raiseActivation(id);
}

// A failed look-up falls back to the suffix: loading its record alongside
// the look-up overlaps the two cache misses.
void prefetchSuffixOf(NeuronId context) {
  const NeuronId suffix = memory.at(context).suffix;
  if (suffix != kNoNeuron) __builtin_prefetch(&memory.at(suffix));
}

// `branchingLinks`: a fallback context with more links than this allows a
// new neuron. `raiseChain(L)` raises L's chain and answers whether L's
// activation was above the threshold before.
template <typename RaiseChain>
void walkContexts(std::uint32_t branchingLinks, RaiseChain&& raiseChain) {
  const std::vector<NeuronId>& ids = memory.batchIds;
  NeuronId context = ids[0];
  for (std::size_t i = 1; i < ids.size(); ++i) {
    NeuronId word = ids[i];
    NeuronId origin = context;
    bool branching = false;
    prefetchSuffixOf(context);
    NeuronId continuation = findContinuation(context, word);
    while (continuation == kNoNeuron) {
      context = memory.at(context).suffix;
      // Only a model loaded from a damaged file can run off the chain; skip
      // such a step rather than follow -1.
      if (context == kNoNeuron) break;
      prefetchSuffixOf(context);
      if (memory.at(context).links.count > branchingLinks) branching = true;
      continuation = findContinuation(context, word);
    }
    if (continuation == kNoNeuron) {
      context = word;
      continue;
    }
    const bool aboveThreshold = raiseChain(continuation);
    if (branching && aboveThreshold) createNeuron(origin, continuation, word);
    context = continuation;
  }
}

// What deferring raises relies on, read off the model in one pass: every
// suffix comes before its neuron in the table (so a pass from the end
// carries the counts down each chain in order), and the least and largest
// activation. Fills in each neuron's chainLength on the way.
struct ChainSurvey {
  bool suffixesPrecede = true;
  std::int32_t leastActivation = 1;
  std::int32_t largestActivation = 1;
};

ChainSurvey surveyChains() {
  ChainSurvey survey;
  for (std::size_t k = 0; k < memory.neurons.size(); ++k) {
    Neuron& neuron = memory.neurons[k];
    survey.leastActivation = std::min(survey.leastActivation, neuron.activation);
    survey.largestActivation = std::max(survey.largestActivation, neuron.activation);
    if (neuron.suffix == kNoNeuron) {
      neuron.chainLength = 0;
    } else if (static_cast<std::size_t>(neuron.suffix) < k) {
      neuron.chainLength = memory.at(neuron.suffix).chainLength + 1;
    } else {
      survey.suffixesPrecede = false;
      return survey;
    }
  }
  return survey;
}

// Carries what each activation gained during a session down its chain,
// from the last neuron to the first so that a gain reaches each suffix
// before the suffix is visited. Sums of wrapping increments are wrapping
// additions.
void carryDeferredRaises(const LargeTable<std::int32_t>& startActivations) noexcept {
  constexpr std::int32_t kNewActivation = Neuron{}.activation;
  for (std::size_t k = memory.neurons.size(); k-- > 0;) {
    const Neuron& neuron = memory.neurons[k];
    const std::int32_t start = k < startActivations.size() ? startActivations[k] : kNewActivation;
    const std::uint32_t gained = static_cast<std::uint32_t>(neuron.activation) - static_cast<std::uint32_t>(start);
    if (gained == 0 || neuron.suffix == kNoNeuron) continue;
    Neuron& suffix = memory.at(neuron.suffix);
    if (suffix.suffix != kNoNeuron) suffix.activation = wrappingAdd(suffix.activation, gained);
  }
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

TrainingSession::TrainingSession(std::size_t tokens) {
  // At most a new word, a pair and a longer context per token.
  reserveIfPossible(memory.neurons, std::min(kMaxNeurons, memory.neurons.size() + 3 * tokens));
  const ChainSurvey survey = surveyChains();
  lowestActivation_ = std::min(survey.leastActivation, 1);
  deferring_ = survey.suffixesPrecede && lowestActivation_ > settings.threshold;
  headroom_ = std::int64_t{std::numeric_limits<std::int32_t>::max()} - survey.largestActivation;
  if (deferring_) deferring_ = recordStartActivations();
}

// False when there is no room for the copy: the session raises one by one then.
bool TrainingSession::recordStartActivations() noexcept {
  reserveIfPossible(startActivations_, memory.neurons.size());
  if (startActivations_.capacity() < memory.neurons.size()) return false;
  for (const Neuron& neuron : memory.neurons) startActivations_.push_back(neuron.activation);
  return true;
}

TrainingSession::~TrainingSession() { settle(); }

void TrainingSession::settle() noexcept {
  if (!deferring_) return;
  carryDeferredRaises(startActivations_);
  LargeTable<std::int32_t>().swap(startActivations_);
  deferring_ = false;
}

void TrainingSession::deferChainRaise(NeuronId continuation) {
  Neuron& neuron = memory.at(continuation);
  neuron.activation = wrappingAdd(neuron.activation, 1);
  memory.totals.activationSum += neuron.chainLength;
}

void TrainingSession::trainBatch(std::int32_t begin, std::int32_t end) {
  const bool running = trainingActive.load();
  const std::int32_t threshold = settings.threshold;
  // Each token raises an activation once at most; past the headroom, or
  // with a threshold that asks for the activations themselves, raise them
  // one by one again.
  headroom_ -= end - begin;
  if (deferring_ && (headroom_ < 0 || threshold >= lowestActivation_)) settle();
  const std::uint32_t branchingLinks = settings.limitLayers ? 1u : 0u;

  registerBatchTokens(begin, end);
  if (!running || memory.batchIds.size() < 2) return;
  ensurePairNeurons();
  if (deferring_) {
    // Every activation is known to stay above the threshold.
    walkContexts(branchingLinks, [this](NeuronId continuation) {
      deferChainRaise(continuation);
      return true;
    });
  } else {
    walkContexts(branchingLinks, [threshold](NeuronId continuation) {
      const bool above = memory.at(continuation).activation > threshold;
      raiseSuffixChain(continuation);
      return above;
    });
  }
}

void trainBatch(std::int32_t begin, std::int32_t end) {
  TrainingSession session(static_cast<std::size_t>(end - begin));
  session.trainBatch(begin, end);
}

}  // namespace corvane
