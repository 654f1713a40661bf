// What the memory would write next after a text: the context the walk
// would be in having written it, and that context's continuations with the
// walk's chance of picking each.
//
// The text is read as training reads a corpus: from the word neuron of its
// first token, each next token follows the continuation of the current
// context that ends in it; where that context has none, the reading backs
// off along the suffix chain until one has, and where no context of the
// chain has, it starts again from the token's own word neuron. A token the
// memory has never seen leaves no context; the next one starts afresh.
//
// Reads the Memory and never changes it, so not during a training run.
// A look-up reads each token once and each continuation of the context
// found once: microseconds for a sentence (bench/next_words_bench.cpp).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/neuron_id.h"

namespace corvane {

class Memory;

// The word neuron of each token of `text`, cut by the tokenizer as a corpus
// is; kNoNeuron for a token the memory has never seen.
std::vector<NeuronId> wordsOfText(const Memory& m, std::u16string_view text);

// The neuron the reading stands at after the last of `words` (see above):
// its tokens are the last tokens of `words`. kNoNeuron when `words` is
// empty or ends with a token the memory has never seen.
NeuronId contextReached(const Memory& m, std::span<const NeuronId> words);
// One step of that reading: from `context` (kNoNeuron at the start) on with
// `word`, the continuation of the longest context along the suffix chain
// that has one, else `word` itself; kNoNeuron for a token never seen.
NeuronId contextAfterWord(const Memory& m, NeuronId context, NeuronId word);

struct NextWord {
  NeuronId neuron = kNoNeuron;  // the continuation
  NeuronId word = kNoNeuron;    // the word neuron of the token it adds
  double chance = 0;            // that the walk, not adventurous, picks it
  std::int32_t activation = 0;
  std::int32_t order = 0;  // the continuation's, one more than its context's
};

// Where an adventurous walk goes instead of following a context's one
// continuation.
struct AdventurousLeave {
  double chance = 0;
  // The context it picks from then, further along the suffix chain; the
  // walk ends there when that has no continuation.
  NeuronId context = kNoNeuron;
};

struct NextWordsOptions {
  // The chances wide attention gives, the text's last kRecentTokens tokens
  // (walk.h) being the recent ones.
  bool wideAttention = false;
  // At most this many continuations, the likeliest.
  std::size_t limit = std::numeric_limits<std::size_t>::max();
};

struct NextWords {
  // The context the walk picks its next token from: the one the reading
  // reached, or where that has no continuation, the first along its suffix
  // chain that has (the walk's back-off). kNoNeuron where the walk would
  // start from a topic word: an empty text, or one whose last token the
  // memory has never seen.
  NeuronId context = kNoNeuron;
  std::vector<NeuronId> tokens;  // the context's word neurons, first to last
  // How many of the text's last tokens the context's tokens equal.
  std::size_t matched = 0;
  std::size_t continuationCount = 0;  // all of them, also those past the limit
  // Likeliest first: by chance, then activation, then the context's list
  // order. Their chances add up to 1 before the limit.
  std::vector<NextWord> continuations;
  // Where the context allows one continuation and the adventurous walk
  // would leave it now and then.
  std::optional<AdventurousLeave> adventurous;
};

NextWords nextWords(const Memory& m, std::span<const NeuronId> words, const NextWordsOptions& options = {});
NextWords nextWords(const Memory& m, std::u16string_view text, const NextWordsOptions& options = {});

}  // namespace corvane
