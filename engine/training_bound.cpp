#include "engine/training_bound.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/memory.h"

namespace corvane {

namespace {

// Each distinct token is a word neuron, kept in the vocabulary and in the
// two word maps (a node of about 64 bytes and a bucket each), with its
// word-neuron id; and a type of the corpus, with its WTF-8 form and slots
// in the type index (at most half full, 16 bytes a slot). Each of its four
// strings may have a heap block: its units and terminator, and 16 bytes of
// the allocator's overhead and rounding.
constexpr std::uint64_t kBytesPerWord =
    2 * sizeof(std::u16string) + 2 * (64 + 8) + sizeof(NeuronId) + sizeof(std::size_t) + 4 * 16;
constexpr std::uint64_t kStringsPerWord = 4;  // vocabulary, two maps, corpus type

// A neuron's record, and the copy of its activation a training session
// keeps to carry raises down the suffix chains.
constexpr std::uint64_t kBytesPerNeuron = sizeof(Neuron) + sizeof(std::int32_t);

// A link is one 4-byte slot of its list's block and one for the lastWord
// beside it; a block holds the next power of two of its list's length, so
// at most 16 bytes a link, and outgrown blocks wait for reuse, at most as
// much again: 32. A list of one link takes no block. Lists of more than 8
// links are also indexed: 12-byte slots at most 0.7 full, and half that
// right after the index doubles: 35 more.
constexpr std::uint64_t kBytesPerLink = 32 + 35;

}  // namespace

// Training grows a model in three ways, once per token at most each (see
// training.cpp): registering a batch's tokens adds a word neuron for each
// distinct token not seen before; every pair of neighbouring tokens gets a
// two-token neuron unless it has one, at most one per token after a file's
// first (batches share their boundary token, so each pair is met once); and
// the walk through a batch creates at most one longer neuron per step, again
// one per token after a file's first. Every neuron but a word neuron is one
// link of its prefix's list. The real model is far smaller (pairs and
// contexts repeat); this is what no corpus of these figures can exceed.
TrainingBound trainingBound(const CorpusFigures& corpus) {
  const std::uint64_t steps = corpus.tokens - std::min(corpus.tokens, corpus.files);
  TrainingBound bound;
  bound.links = 2 * steps;
  bound.neurons = corpus.distinctTokens + bound.links;
  const std::uint64_t stringBlocks = kStringsPerWord * (2 * (corpus.distinctUnits + corpus.distinctTokens) +
                                                       16 * corpus.distinctTokens);
  const std::uint64_t wtf8Forms = 3 * corpus.distinctUnits;  // up to 3 bytes a unit
  const std::uint64_t words = corpus.distinctTokens * kBytesPerWord + stringBlocks + wtf8Forms;
  const std::uint64_t corpusTokens = sizeof(std::uint32_t) * corpus.largestFileTokens;
  bound.bytes = bound.neurons * kBytesPerNeuron + bound.links * kBytesPerLink + words + corpusTokens;
  return bound;
}

}  // namespace corvane
