// Corpus: the loaded training text as a list of tokens.
//
// Tokens are stored compactly: each distinct token once (`types`), and the
// text as one 32-bit type index per token. A corpus of tens of megabytes
// thus costs four bytes per token instead of a heap string per token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/neuron_id.h"

namespace corvane {

class Corpus {
 public:
  std::size_t size() const { return tokens_.size(); }
  bool empty() const { return tokens_.empty(); }
  const std::u16string& operator[](std::size_t i) const { return types_[tokens_[i]]; }
  std::uint32_t typeAt(std::size_t i) const { return tokens_[i]; }
  const std::vector<std::u16string>& types() const { return types_; }

  void append(std::u16string_view token);
  void clear();
  std::vector<std::u16string> toStrings() const;
  // The first `tokens` tokens (all of them if there are fewer).
  Corpus prefix(std::size_t tokens) const;

  // Training's cache of the word neuron of each type, valid only for the
  // model generation it was filled for.
  std::vector<NeuronId>& wordIdCache(std::uint64_t modelGeneration);

 private:
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
  };
  std::vector<std::uint32_t> tokens_;
  std::vector<std::u16string> types_;
  std::unordered_map<std::u16string, std::uint32_t, ViewHash, std::equal_to<>> typeIndex_;
  std::vector<NeuronId> wordIds_;
  std::uint64_t wordIdsGeneration_ = ~std::uint64_t{0};
};

}  // namespace corvane
