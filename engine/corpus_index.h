// CorpusIndex: a corpus's tokens indexed once, to find how much of a
// generated passage repeats the corpus word for word.
//
// The index keeps the corpus as one 32-bit symbol per token and its suffix
// array (suffix_array.h), 8 bytes per token in all, plus 4 bytes per line
// break for the line numbers. Finding the longest copied run of a passage of
// m tokens takes m binary searches over the suffix array.
//
// Several corpora (the files of one command) are indexed as one sequence in
// the order added; a run never continues from one into the next. Token
// indexes and lines count on through them in that order, as if the files
// had been joined.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/corpus.h"

namespace corvane {

// The longest run of consecutive passage tokens that occurs verbatim in the
// corpus. With length 0 (no passage token occurs in the corpus) the other
// figures are 0.
struct CopiedRun {
  std::size_t length = 0;       // tokens
  std::size_t passageStart = 0;  // the run's first token in the passage
  std::size_t corpusToken = 0;   // the first token of one occurrence, in the corpus's token sequence
  std::size_t line = 0;          // the line of that token, from 1
  friend bool operator==(const CopiedRun&, const CopiedRun&) = default;
};

struct CopyFigures {
  CopiedRun longest;
  // The share of the passage's tokens that lie inside copied runs of at
  // least the length asked for; 0 for an empty passage.
  double copiedShare = 0;
};

class CorpusIndex {
 public:
  // Appends a corpus. Call build() once all are added.
  void add(const Corpus& corpus);
  // Sorts the suffixes. Throws std::length_error beyond 2^31 - 2 tokens.
  void build();

  bool empty() const { return tokenCount_ == 0; }
  std::size_t tokenCount() const { return tokenCount_; }
  // Bytes held by the index.
  std::size_t bytes() const;

  // The longest copied run of `passage` and the share of its tokens inside
  // runs of at least `shareRun` tokens.
  CopyFigures measure(std::span<const std::u16string_view> passage, std::size_t shareRun) const;
  // The line of corpus token `token`: the line of its first character that
  // is not a line feed (a token of line feeds only: of its first).
  std::size_t lineOf(std::size_t token) const;

 private:
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
  };
  std::vector<std::uint32_t> symbolsOf(std::span<const std::u16string_view> passage) const;
  // How many tokens of symbols[from..] match the corpus from text position `at`.
  std::size_t matchLength(std::span<const std::uint32_t> symbols, std::size_t at) const;
  // The longest prefix of `symbols` found in the corpus: (length, text position).
  std::pair<std::size_t, std::size_t> longestPrefix(std::span<const std::uint32_t> symbols) const;
  std::size_t tokenIndexOf(std::size_t textPosition) const;

  std::unordered_map<std::u16string, std::uint32_t, ViewHash, std::equal_to<>> symbolOf_;
  std::vector<std::uint32_t> leadingBreaks_;  // per symbol: line feeds before its first other character
  std::vector<std::uint32_t> text_;           // symbols, a separator between corpora, 0 at the end
  std::vector<std::int32_t> suffixes_;
  std::vector<std::size_t> partStarts_;       // text position where each added corpus starts
  std::vector<std::uint32_t> breakTokens_;    // per line feed, the index of the token holding it
  std::size_t tokenCount_ = 0;
};

}  // namespace corvane
