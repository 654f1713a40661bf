/*
 * Finds vocabulary entries by token text or by word neuron id, through two linear-probing tables
 * that grow together. Slots hold entry numbers, so token lookups need the same list the entries
 * were added from. Room is made before adding, and entries leave only through clear(), so a probe
 * can end at the first empty slot.
 */
#include "engine/vocabulary_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>

namespace corvane {

namespace {

// Probes stay short below a load of 0.7.
bool overloaded(std::size_t entries, std::size_t capacity) { return entries * 10 > capacity * 7; }

}  // namespace

// Kept in the slot, the tag lets rehash() place a token without reading its text.
std::uint32_t VocabularyIndex::tagOf(std::u16string_view token) {
  return static_cast<std::uint32_t>(std::hash<std::u16string_view>{}(token) >> 32);
}

std::size_t VocabularyIndex::tokenSlot(std::u16string_view token, std::uint32_t tag, const Tokens& tokens) const {
  std::size_t slot = homeOfTag(tag);
  // Different tokens can share a tag, so the text decides; comparing tags first avoids most string
  // reads.
  for (; tokens_[slot].entry != kNoEntry; slot = next(slot))
    if (tokens_[slot].tag == tag && tokens[tokens_[slot].entry] == token) break;
  return slot;
}

std::size_t VocabularyIndex::wordSlot(NeuronId id) const {
  std::size_t slot = homeOfWord(id);
  while (words_[slot].entry != kNoEntry && words_[slot].id != id) slot = next(slot);
  return slot;
}

std::uint32_t VocabularyIndex::entryOfToken(std::u16string_view token, const Tokens& tokens) const {
  // Before the first add the tables may have no slots, and shift_ may still be 32, an undefined
  // shift for a 32-bit value.
  if (used_ == 0) return kNoEntry;
  return tokens_[tokenSlot(token, tagOf(token), tokens)].entry;
}

std::uint32_t VocabularyIndex::entryOfWord(NeuronId id) const {
  if (used_ == 0) return kNoEntry;
  return words_[wordSlot(id)].entry;
}

void VocabularyIndex::prefetchWord(NeuronId id) const {
  if (used_ != 0) __builtin_prefetch(&words_[homeOfWord(id)]);
}

// One table of the final size, rather than one per doubling.
void VocabularyIndex::reserve(std::size_t more) {
  // Doubling from 16 keeps the power of two that next() masks with. 16 slots take 11 entries (110
  // <= 112); a twelfth (120) needs 32.
  std::size_t capacity = std::max<std::size_t>(words_.size(), 16);
  while (overloaded(used_ + more, capacity)) capacity *= 2;
  if (capacity != words_.size()) rehash(capacity);
}

// Each entry lands on two random slots: their loading starts a few entries
// ahead.
VocabularyIndex::FirstRepeat VocabularyIndex::addAll(const Tokens& tokens, const std::vector<NeuronId>& ids) {
  constexpr std::size_t kAhead = 8;
  reserve(tokens.size());
  std::array<std::uint32_t, kAhead> tags{};
  const auto lookAhead = [&](std::size_t k) {
    tags[k % kAhead] = tagOf(tokens[k]);
    __builtin_prefetch(&tokens_[homeOfTag(tags[k % kAhead])]);
    __builtin_prefetch(&words_[homeOfWord(ids[k])]);
  };
  for (std::size_t k = 0; k < std::min(kAhead, tokens.size()); ++k) lookAhead(k);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    // Read before looking ahead: entry k + 8 puts its tag in this same place.
    const std::uint32_t tag = tags[k % kAhead];
    if (k + kAhead < tokens.size()) lookAhead(k + kAhead);
    const Repeat repeat = add(static_cast<std::uint32_t>(k), tag, tokens, ids[k]);
    if (repeat != Repeat::None) return {k, repeat};
  }
  return {tokens.size(), Repeat::None};
}

VocabularyIndex::Repeat VocabularyIndex::add(std::uint32_t entry, std::uint32_t tag, const Tokens& tokens,
                                             NeuronId id) noexcept {
  const std::u16string_view token = tokens[entry];
  const std::size_t tokenAt = tokenSlot(token, tag, tokens);
  if (tokens_[tokenAt].entry != kNoEntry) return Repeat::Token;
  // Both slots are found before either is written, so a repeat leaves both tables unchanged.
  const std::size_t wordAt = wordSlot(id);
  if (words_[wordAt].entry != kNoEntry) return Repeat::Word;
  tokens_[tokenAt] = {tag, entry};
  words_[wordAt] = {id, entry};
  ++used_;
  return Repeat::None;
}

void VocabularyIndex::rehash(std::size_t capacity) {
  // Both are allocated before the swaps, so a failure leaves the index as it was.
  LargeTable<TokenSlot> oldTokens(capacity);  // the only steps that may fail
  LargeTable<WordSlot> oldWords(capacity);
  tokens_.swap(oldTokens);
  words_.swap(oldWords);
  // Set before any slot is placed, as the home slots depend on it: capacity 16 gives 28, leaving
  // the top 4 bits, 0 to 15.
  shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
  for (const TokenSlot& slot : oldTokens) {
    if (slot.entry == kNoEntry) continue;
    // The old entries are distinct, so the first empty slot will do.
    std::size_t at = homeOfTag(slot.tag);
    while (tokens_[at].entry != kNoEntry) at = next(at);
    tokens_[at] = slot;
  }
  for (const WordSlot& slot : oldWords)
    if (slot.entry != kNoEntry) words_[wordSlot(slot.id)] = slot;
}

void VocabularyIndex::clear() {
  LargeTable<TokenSlot>().swap(tokens_);
  LargeTable<WordSlot>().swap(words_);
  used_ = 0;
  shift_ = 32;
}

}  // namespace corvane
