// The Memory's two word maps: a token's entry in the vocabulary, and a word
// neuron's entry. Both are open-addressing tables of 32-bit entry numbers;
// the tokens and ids stay in the vocabulary and word-neuron-id lists, which
// the Memory keeps anyway. A model trained on a large corpus knows about a
// million tokens: maps of nodes, each with its own copy of a token, took
// longer to fill and to free than reading the rest of such a model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/large_pages.h"
#include "engine/neuron_id.h"

namespace corvane {

class VocabularyIndex {
 public:
  using Tokens = std::vector<std::u16string>;
  static constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};

  // The entry of `token` among `tokens` (the list the entries were added
  // from), or kNoEntry.
  std::uint32_t entryOfToken(std::u16string_view token, const Tokens& tokens) const;
  // The entry of word neuron `id`, or kNoEntry.
  std::uint32_t entryOfWord(NeuronId id) const;
  // Starts loading the slot entryOfWord(id) reads first.
  void prefetchWord(NeuronId id) const;

  // Makes room for `more` entries, so that the next adds cannot fail.
  void reserve(std::size_t more);
  // What add() found already there; nothing is added then.
  enum class Repeat { None, Token, Word };
  // Adds entry `entry`, the token tokens[entry] of word neuron `id`.
  // Needs the room reserve() made.
  Repeat add(std::uint32_t entry, const Tokens& tokens, NeuronId id) noexcept {
    return add(entry, tagOf(tokens[entry]), tokens, id);
  }
  // Adds every entry of `tokens`, the word neuron ids[k] for token k, in
  // order, until one repeats an earlier one; answers that one and what it
  // repeats. Makes room for them first.
  struct FirstRepeat {
    std::size_t entry;
    Repeat repeat;
  };
  FirstRepeat addAll(const Tokens& tokens, const std::vector<NeuronId>& ids);
  void clear();
  std::size_t size() const { return used_; }

 private:
  struct TokenSlot {
    std::uint32_t tag = 0;  // the high half of the token's hash; the home slot comes from it
    std::uint32_t entry = kNoEntry;
  };
  struct WordSlot {
    NeuronId id = kNoNeuron;
    std::uint32_t entry = kNoEntry;
  };
  static std::uint32_t tagOf(std::u16string_view token);
  Repeat add(std::uint32_t entry, std::uint32_t tag, const Tokens& tokens, NeuronId id) noexcept;
  std::size_t homeOfTag(std::uint32_t tag) const { return tag >> shift_; }
  std::size_t homeOfWord(NeuronId id) const { return (static_cast<std::uint32_t>(id) * 0x9E3779B9u) >> shift_; }
  std::size_t next(std::size_t slot) const { return (slot + 1) & (words_.size() - 1); }
  // The slot holding `token`, or the empty slot where it would go.
  std::size_t tokenSlot(std::u16string_view token, std::uint32_t tag, const Tokens& tokens) const;
  std::size_t wordSlot(NeuronId id) const;
  void rehash(std::size_t capacity);

  // Both tables have the same power-of-two capacity; a home slot is the top
  // bits of a 32-bit value, shifted right by shift_.
  LargeTable<TokenSlot> tokens_;
  LargeTable<WordSlot> words_;
  std::size_t used_ = 0;
  unsigned shift_ = 32;
};

}  // namespace corvane
