/*
 * Turns a text into word neurons, follows them to a context, and ranks what may come next there.
 * The reading yields a context, the walk's back-off may swap it for one further along its suffix
 * chain, and only that final context is compared with the text and has its continuations weighed.
 * A reading that ends on no neuron returns an empty result.
 */
#include "engine/next_words.h"

#include <algorithm>
#include <string>

#include "engine/memory.h"
#include "engine/memory_makeup.h"
#include "engine/tokenizer.h"
#include "engine/walk.h"

namespace corvane {

namespace {

// Counted from the ends of both.
std::size_t matchingTail(std::span<const NeuronId> tokens, std::span<const NeuronId> words) {
  // Both size checks come first, so the unsigned indices cannot wrap. Tokens 4 5 6 7 against words
  // 9 6 7 give 2.
  std::size_t n = 0;
  while (n < tokens.size() && n < words.size() && tokens[tokens.size() - 1 - n] == words[words.size() - 1 - n]) ++n;
  return n;
}

struct Candidate {
  std::size_t weight;
  std::int32_t activation;
  std::uint32_t place;  // in the context's list
};

// Places are unique, so no two candidates tie and the partial sort, which is not stable, has one
// possible result.
bool likelier(const Candidate& a, const Candidate& b) {
  if (a.weight != b.weight) return a.weight > b.weight;
  if (a.activation != b.activation) return a.activation > b.activation;
  return a.place < b.place;
}

// The continuations of `context` with the weights the walk draws them by,
// the likeliest `limit` of them first.
void weighContinuations(const Memory& memory, NeuronId context, std::span<const NeuronId> words,
                        const NextWordsOptions& options, NextWords& result) {
  const std::span<const NeuronId> links = memory.linksOf(context);
  // Set before the limit cuts the list, because nextWords() tells from it whether the context has
  // a single continuation.
  result.continuationCount = links.size();
  if (links.empty()) return;
  // Without wide attention the walk picks every continuation alike.
  const ContinuationWeights weighed =
      options.wideAttention ? wideAttentionWeights(memory, context, words) : ContinuationWeights{{}, links.size()};
  std::vector<Candidate> candidates(links.size());
  // Empty weights stand for equal ones: with four links each weighs 1 of a total of 4, a chance of
  // 0.25.
  for (std::size_t k = 0; k < links.size(); ++k)
    candidates[k] = {weighed.weights.empty() ? 1 : weighed.weights[k], memory.at(links[k]).activation,
                     static_cast<std::uint32_t>(k)};
  const std::size_t kept = std::min(options.limit, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end(),
                    likelier);
  result.continuations.reserve(kept);
  for (std::size_t k = 0; k < kept; ++k) {
    const NeuronId id = links[candidates[k].place];
    const Neuron& neuron = memory.at(id);
    // Divided by the total of the whole list, so a limit does not raise the chances of those kept.
    const double chance = static_cast<double>(candidates[k].weight) / static_cast<double>(weighed.total);
    result.continuations.push_back(
        {.neuron = id, .word = neuron.lastWord, .chance = chance, .activation = neuron.activation, .order = neuron.order});
  }
}

}  // namespace

std::vector<NeuronId> wordsOfText(const Memory& m, std::u16string_view text) {
  std::vector<NeuronId> words;
  std::u16string token;  // one buffer for every look-up
  forEachToken(text, [&](std::u16string_view view) {
    token.assign(view);
    words.push_back(m.findWord(token));
  });
  return words;
}

NeuronId contextAfterWord(const Memory& m, NeuronId context, NeuronId word) {
  if (word == kNoNeuron) return kNoNeuron;
  // The suffix chain runs from longer to shorter contexts, so the first hit is the longest.
  // Without a context the loop is skipped.
  for (NeuronId at = context; at != kNoNeuron; at = m.at(at).suffix)
    if (const NeuronId next = m.findContinuation(at, word); next != kNoNeuron) return next;
  return word;
}

NeuronId contextReached(const Memory& m, std::span<const NeuronId> words) {
  NeuronId context = kNoNeuron;
  for (const NeuronId word : words) context = contextAfterWord(m, context, word);
  return context;
}

NextWords nextWords(const Memory& m, std::span<const NeuronId> words, const NextWordsOptions& options) {
  NextWords result;
  const NeuronId reached = contextReached(m, words);
  if (reached == kNoNeuron) return result;
  result.context = walkBackOff(m, reached);
  result.tokens = neuronTokens(m, result.context);
  result.matched = matchingTail(result.tokens, words);
  weighContinuations(m, result.context, words, options, result);
  if (result.continuationCount == 1) {
    const NeuronId leftFor = adventurousBackOff(m, result.context);
    if (leftFor != result.context) result.adventurous = AdventurousLeave{kAdventurousChance, leftFor};
  }
  return result;
}

// The temporary list lives until the inner call returns, and the result keeps no view of it.
NextWords nextWords(const Memory& m, std::u16string_view text, const NextWordsOptions& options) {
  return nextWords(m, wordsOfText(m, text), options);
}

}  // namespace corvane
