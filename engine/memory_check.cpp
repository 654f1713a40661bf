/*
 * Checks a model by copying its stored parts into a MemoryBuilder, deriving the rest anew and
 * comparing the two. The copy keeps the table order, so neuron j of one is held against neuron j
 * of the other. The word maps are instead checked against the model's own vocabulary, and the
 * first difference ends the check.
 */
#include "engine/memory_check.h"

#include "engine/memory_builder.h"

namespace corvane {

namespace {

std::string neuronText(std::size_t j) { return "neuron " + std::to_string(j); }

// Each entry found under its token and its id, and no other entry: the
// maps' layout may differ from a fresh build's (a trained model's grew).
std::string wordMapMismatch(const Memory& m, std::size_t mapEntries) {
  // The lookups below can't see a surplus entry: with 3 tokens and 4 map entries all three would
  // succeed.
  if (mapEntries != m.vocabulary.size())
    return "the word maps hold " + std::to_string(mapEntries) + " entries for " +
           std::to_string(m.vocabulary.size()) + " vocabulary tokens";
  for (std::size_t k = 0; k < m.vocabulary.size(); ++k) {
    if (m.findWord(m.vocabulary[k]) != m.wordNeuronIds[k]) return "the token-to-id map differs from the vocabulary";
    // Compares addresses, so an equal string stored elsewhere counts as a difference.
    if (m.tokenOf(m.wordNeuronIds[k]) != &m.vocabulary[k]) return "the id-to-token map differs from the vocabulary";
  }
  return "";
}

}  // namespace

std::string derivedStateMismatch(const Memory& m) {
  // Needs suffix chains that end, as computeChainLengths() would never return from a cycle.
  const Memory fresh = MemoryBuilder::from(m).build();
  if (!(m.totals_ == fresh.totals_)) return "the running totals differ from a count over the table";
  if (const std::string words = wordMapMismatch(m, m.words_.size()); !words.empty()) return words;
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    const Neuron& kept = m.neurons[j];
    if (kept.chainLength != fresh.neurons[j].chainLength)
      return neuronText(j) + " has chainLength " + std::to_string(kept.chainLength) + ", not " +
             std::to_string(fresh.neurons[j].chainLength);
    // A single link is read from the LinkRange itself, so only longer lists have lastWords to
    // compare.
    if (kept.links.count < 2) continue;
    const std::span<const NeuronId> words = m.linkArena_.lastWords(kept.links);
    const std::span<const NeuronId> freshWords = fresh.linkArena_.lastWords(fresh.neurons[j].links);
    if (!std::equal(words.begin(), words.end(), freshWords.begin(), freshWords.end()))
      return "the lastWords beside the links of " + neuronText(j) + " differ from the linked neurons'";
  }
  // With the sizes equal, looking up the fresh entries in `m` is enough; an extra entry shows only
  // here.
  if (m.continuations_.size() != fresh.continuations_.size())
    return "the continuation index holds " + std::to_string(m.continuations_.size()) + " entries, not " +
           std::to_string(fresh.continuations_.size());
  std::string mismatch;
  fresh.continuations_.forEach([&](NeuronId context, NeuronId word, NeuronId child) {
    if (mismatch.empty() && m.continuations_.find(context, word) != child)
      mismatch = "the continuation index misses " + neuronText(static_cast<std::size_t>(child)) + " after " +
                 neuronText(static_cast<std::size_t>(context));
  });
  return mismatch;
}

}  // namespace corvane
