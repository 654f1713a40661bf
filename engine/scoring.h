// How well a memory knows a text: the walk's own view of it and a smoothed
// cost in bits that every text has, finite.
//
// The walk's view follows the text as the walk (not adventurous) would
// have written it: at the context it would be in, a token it could pick
// has the chance 1 / continuations; a token it could not pick resets the
// context as training's walk does (the longest shorter context that
// continues with it; a token the memory never saw restarts from nothing).
//
// The smoothed cost reads the same contexts and activations as a
// variable-order estimate: see TextScorer. Reading only: a scorer must not
// outlive, nor run during a change of, the Memory it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/neuron_id.h"

namespace corvane {

class Memory;

// What scoring a text found.
struct TextScore {
  std::size_t tokens = 0;
  std::size_t bytes = 0;        // UTF-8 bytes of the tokens
  std::size_t unknownTokens = 0;  // tokens the memory never saw
  // The walk's view: tokens read from a context (all but the first and
  // those after an unknown token), those of them the walk could have
  // written, and the sum of -log2 of their chances.
  std::size_t walkConsidered = 0;
  std::size_t walkWritten = 0;
  double walkBits = 0;
  // The smoothed cost of all the tokens.
  double bits = 0;

  double walkCoverage() const { return walkConsidered == 0 ? 0.0 : double(walkWritten) / double(walkConsidered); }
  // Average -log2 of the chances of the tokens written; none: nullopt.
  std::optional<double> walkBitsPerToken() const {
    if (walkWritten == 0) return std::nullopt;
    return walkBits / double(walkWritten);
  }
  double bitsPerToken() const { return tokens == 0 ? 0.0 : bits / double(tokens); }
  double bitsPerByte() const { return bytes == 0 ? 0.0 : bits / double(bytes); }
};

struct ScoringOptions {
  // Contexts longer than this many tokens are read through their suffix of
  // that order; 0: no cut.
  std::int32_t maxContextOrder = 0;
};

// The share of the next token's probability a context gives its own
// continuations, each by name, and the share it leaves to shorter contexts.
struct ContextShares {
  std::vector<std::pair<NeuronId, double>> continuations;  // (continuation, its own share)
  double escape = 0;
};

// Spells tokens the memory never saw: an interpolated model of the
// characters of the vocabulary's tokens (UTF-16 units), each token counted
// once, of the kSpellingOrder units before each, ending with an end mark.
class SpellingModel {
 public:
  static constexpr int kSpellingOrder = 4;
  SpellingModel(const Memory& m, double discount, double extra);
  // -log2 of the chance of `token`, all its units and the end mark.
  double bits(std::u16string_view token) const;

 private:
  struct Counts {
    std::uint32_t total = 0;
    std::uint32_t singles = 0;  // symbols seen once here
    std::vector<std::pair<std::uint32_t, std::uint32_t>> symbols;  // (symbol, count)
    std::uint32_t countOf(std::uint32_t symbol) const;
  };
  void add(std::uint64_t key, std::uint32_t symbol);
  std::unordered_map<std::uint64_t, Counts> contexts_;
  double discount_;
  double extra_;
};

// The constants of the smoothed cost, by context class (see TextScorer).
struct SmoothingConstants {
  static constexpr int kClasses = 4;  // contexts of order 1, 2, 3, 4 and more
  // Discounts of a continuation counted once and of one counted more,
  // and the extra escape count, for contexts with several continuations
  // ([0]) and with one ([1]).
  double once[kClasses][2] = {{0.1, 0.6}, {0.05, 0.7}, {0.5, 0.05}, {0.6, 0.5}};
  double more[kClasses][2] = {{0.1, 0.9}, {0.2, 0.9}, {0.6, 0.9}, {0.8, 0.9}};
  double extra[kClasses][2] = {{3.5, 0.0}, {0.0, 0.0}, {5.25, 0.0}, {5.25, 0.0}};
  // The weight, in the escape count, of the context's activations that its
  // continuations' counts do not account for (they grew later than it).
  double missing[kClasses][2] = {{1.0, 1.0}, {7.3, 103.3}, {1.8, 13.7}, {7.2, 2.5}};
  // The same for the vocabulary, whose escape leads to new tokens.
  double vocabularyOnce = 0.8, vocabularyMore = 0.9, vocabularyExtra = 0.5632;
  // Tokens met before in the same text.
  double newTokenDiscount = 0.8, newTokenExtra = 1.0;
  // The spelling model's discount and extra escape count.
  double spellingDiscount = 0.4, spellingExtra = 8.0;
};

// The smoothed cost. Each context C of the walk's suffix chain, word level
// last, mixes its continuations' counts with what shorter contexts give:
//   P_C(w) = max(c_w - D, 0) / (t + B) + e_C * P_shorter(w),
//   e_C = (D * n + B) / (t + B),
// where c_w is the activation of C's continuation by w (less one for a
// two-token neuron, whose first activation counted its pair twice), t
// their sum, n how many there are, and D and B depend on the context's
// order and on whether it has one continuation. Below the word level the
// vocabulary's counts do the same, and what they leave goes to tokens the
// memory never saw: a token met earlier in the same text by its count
// there, else spelled out (SpellingModel).
class TextScorer {
 public:
  explicit TextScorer(const Memory& m, const ScoringOptions& options = {},
                      const SmoothingConstants& constants = {});

  // `words[k]` is the word neuron of `tokens[k]`, or kNoNeuron.
  TextScore score(std::span<const NeuronId> words, std::span<const std::u16string_view> tokens) const;
  // Looks the words up itself.
  TextScore score(std::span<const std::u16string> tokens) const;
  // -log2 of the smoothed chance of each token in turn.
  std::vector<double> tokenBits(std::span<const std::u16string> tokens) const;
  // The context the reading stands at after each of `words` (kNoNeuron for
  // a token never seen), the one the next token's cost is read from. The
  // rule is the next words' (contextAfterWord() in next_words.h).
  std::vector<NeuronId> contextsReached(std::span<const NeuronId> words) const;

  // The shares of `context` (a neuron with continuations).
  ContextShares sharesAt(NeuronId context) const;
  // The same for the word level's floor, the vocabulary: (word neuron, share).
  ContextShares vocabularyShares() const;

 private:
  struct ContextTotals {
    std::uint32_t total = 0;  // sum of the continuations' counts
    std::uint32_t ones = 0;   // continuations counted once
    std::uint32_t wordCount = 0;  // a word neuron's: how often its token ended a pair
  };
  class NewTokens;
  // The walk's view of one token: whether it was read from a context with
  // continuations, whether the walk could have picked it, and from how many.
  struct WalkStep {
    std::uint32_t considered = 0;
    std::uint32_t written = 0;
    std::uint32_t links = 0;
  };
  double continuationCount(NeuronId child) const;
  double escapeShare(NeuronId context) const;
  double escapeCount(NeuronId context, int contextClass, int single) const;
  double ownShare(NeuronId context, double count) const;
  double vocabularyShare(NeuronId word) const;
  double vocabularyEscape() const;
  // -log2 of the chance of the token after `context`; advances the walk's
  // context through `reached` and tells the walk's view in `walk`.
  double tokenCost(NeuronId context, NeuronId word, std::u16string_view token, NewTokens& seen, NeuronId& reached,
                   WalkStep& walk) const;

  const Memory& memory_;
  ScoringOptions options_;
  SmoothingConstants constants_;
  std::vector<ContextTotals> totals_;  // by neuron id
  double vocabularyTotal_ = 0;
  double vocabularyOnes_ = 0;
  double vocabularyDistinct_ = 0;
  SpellingModel spelling_;
};

}  // namespace corvane
