// Corpus: the loaded training text as a list of tokens.
//
// Tokens are stored compactly: each distinct token once (`types`, in the
// order of first appearance, which training relies on), and the text as
// one 32-bit type index per token. A corpus of tens of megabytes thus costs
// four bytes per token instead of a heap string per token. Types are looked
// up by their WTF-8 form (text_encoding.h), which reading gets straight
// from the file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/large_pages.h"
#include "engine/neuron_id.h"
#include "engine/token_index.h"

namespace corvane {

class Corpus {
 public:
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const std::u16string& operator[](std::size_t i) const { return types_[tokens_[i]]; }
  std::uint32_t typeAt(std::size_t i) const { return tokens_[i]; }
  const std::vector<std::u16string>& types() const { return types_; }

  void append(std::u16string_view token);
  // The same token given in WTF-8.
  void appendWtf8(std::string_view token);
  // Each of `tokens` in turn, given in WTF-8: the fast way for many. After
  // a failure (out of memory) the corpus is fit only to be discarded.
  void appendWtf8(std::span<const std::string_view> tokens);
  // Room for `tokens` tokens in all. The table is mapped on large pages
  // (large_pages.h), committed only as it fills, so room reserved and not
  // used costs no memory.
  void reserve(std::size_t tokens) { tokens_.reserve(tokens); }
  // Room for `types` distinct tokens in all; an estimate, which more types
  // only outgrow as they would have without it. Where that much room cannot
  // be had, the lists grow as they fill, as they would without it.
  void reserveTypes(std::size_t types) noexcept;
  void clear();
  std::vector<std::u16string> toStrings() const;
  // The first `tokens` tokens (all of them if there are fewer).
  Corpus prefix(std::size_t tokens) const;

  // Training's cache of the word neuron of each type, valid only for the
  // model generation it was filled for.
  // A cache, so it may be filled through a const corpus.
  std::vector<NeuronId>& wordIdCache(std::uint64_t modelGeneration) const;
  // Empties the cache: the ids it holds are another model's.
  void forgetWordIds() noexcept { wordIdsGeneration_ = kNoGeneration; }

 private:
  std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> tokens_;
  std::vector<std::u16string> types_;
  TokenIndex typeIndex_;  // the types' WTF-8 forms, numbered as `types_`
  mutable std::vector<NeuronId> wordIds_;
  static constexpr std::uint64_t kNoGeneration = ~std::uint64_t{0};
  mutable std::uint64_t wordIdsGeneration_ = kNoGeneration;
};

}  // namespace corvane
