#include "engine/corpus_index.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/suffix_array.h"

namespace corvane {

namespace {

// Symbols: 0 closes the text, 1 stands between two corpora, tokens from 2.
constexpr std::uint32_t kEnd = 0;
constexpr std::uint32_t kSeparator = 1;
constexpr std::uint32_t kFirstToken = 2;
// A passage token the corpus does not hold: it matches nothing.
constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

std::uint32_t lineFeedsIn(std::u16string_view token) {
  return static_cast<std::uint32_t>(std::count(token.begin(), token.end(), u'\n'));
}

// Line feeds before the token's first other character; a token of line
// feeds only starts on the line its first one ends.
std::uint32_t leadingLineFeeds(std::u16string_view token) {
  const std::size_t other = token.find_first_not_of(u'\n');
  return other == std::u16string_view::npos ? 0 : static_cast<std::uint32_t>(other);
}

}  // namespace

void CorpusIndex::add(const Corpus& corpus) {
  if (!suffixes_.empty()) {  // built before: reopen
    suffixes_.clear();
    text_.pop_back();
  }
  std::vector<std::uint32_t> symbols;
  std::vector<std::uint32_t> lineFeeds;
  symbols.reserve(corpus.types().size());
  for (const std::u16string& type : corpus.types()) {
    const auto [entry, added] =
        symbolOf_.try_emplace(type, static_cast<std::uint32_t>(symbolOf_.size()) + kFirstToken);
    if (added) leadingBreaks_.push_back(leadingLineFeeds(type));
    symbols.push_back(entry->second);
    lineFeeds.push_back(lineFeedsIn(type));
  }
  text_.reserve(text_.size() + corpus.size() + 2);
  if (!text_.empty()) text_.push_back(kSeparator);
  partStarts_.push_back(text_.size());
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const std::uint32_t type = corpus.typeAt(i);
    text_.push_back(symbols[type]);
    breakTokens_.insert(breakTokens_.end(), lineFeeds[type], static_cast<std::uint32_t>(tokenCount_ + i));
  }
  tokenCount_ += corpus.size();
}

void CorpusIndex::build() {
  if (text_.size() + 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("a corpus of more than 2^31 - 2 tokens cannot be indexed");
  text_.push_back(kEnd);
  suffixes_.assign(text_.size(), 0);
  sortSuffixes(text_, static_cast<std::uint32_t>(symbolOf_.size()) + kFirstToken, suffixes_);
}

std::size_t CorpusIndex::bytes() const {
  std::size_t types = 0;
  for (const auto& [token, symbol] : symbolOf_) types += sizeof(symbol) + token.capacity() * sizeof(char16_t);
  return text_.capacity() * sizeof(std::uint32_t) + suffixes_.capacity() * sizeof(std::int32_t) +
         breakTokens_.capacity() * sizeof(std::uint32_t) + leadingBreaks_.capacity() * sizeof(std::uint32_t) + types;
}

std::vector<std::uint32_t> CorpusIndex::symbolsOf(std::span<const std::u16string_view> passage) const {
  std::vector<std::uint32_t> symbols;
  symbols.reserve(passage.size());
  for (std::u16string_view token : passage) {
    const auto found = symbolOf_.find(token);
    symbols.push_back(found == symbolOf_.end() ? kAbsent : found->second);
  }
  return symbols;
}

std::size_t CorpusIndex::matchLength(std::span<const std::uint32_t> symbols, std::size_t at) const {
  std::size_t d = 0;
  while (d < symbols.size() && text_[at + d] == symbols[d]) ++d;  // the closing 0 ends every mismatch
  return d;
}

// A binary search for where `symbols` would sit among the sorted suffixes;
// the suffix sharing the longest prefix with it is one of the two beside
// that place. Every suffix between two others shares at least the shorter
// of their common prefixes with the pattern, so each probe compares from
// there on.
std::pair<std::size_t, std::size_t> CorpusIndex::longestPrefix(std::span<const std::uint32_t> symbols) const {
  std::size_t low = 0, high = suffixes_.size();
  std::size_t lowMatch = 0, highMatch = 0;  // with the suffixes just below `low` and at `high`
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const auto at = static_cast<std::size_t>(suffixes_[middle]);
    const std::size_t known = std::min(lowMatch, highMatch);
    const std::size_t match = known + matchLength(symbols.subspan(known), at + known);
    if (match < symbols.size() && text_[at + match] < symbols[match]) {
      low = middle + 1;
      lowMatch = match;
    } else {
      high = middle;
      highMatch = match;
    }
  }
  std::pair<std::size_t, std::size_t> best{0, 0};
  for (const std::size_t k : {low, low - 1}) {  // low - 1 wraps past the end at 0
    if (k >= suffixes_.size()) continue;
    const auto at = static_cast<std::size_t>(suffixes_[k]);
    if (const std::size_t match = matchLength(symbols, at); match > best.first) best = {match, at};
  }
  return best;
}

std::size_t CorpusIndex::tokenIndexOf(std::size_t textPosition) const {
  std::size_t part = 0;
  while (part + 1 < partStarts_.size() && partStarts_[part + 1] <= textPosition) ++part;
  return textPosition - part;  // one separator before each part after the first
}

std::size_t CorpusIndex::lineOf(std::size_t token) const {
  std::size_t part = 0;
  while (part + 1 < partStarts_.size() && partStarts_[part + 1] - (part + 1) <= token) ++part;
  const std::uint32_t symbol = text_[token + part];
  const auto breaksBefore = static_cast<std::size_t>(
      std::lower_bound(breakTokens_.begin(), breakTokens_.end(), token) - breakTokens_.begin());
  return 1 + breaksBefore + leadingBreaks_[symbol - kFirstToken];
}

CopyFigures CorpusIndex::measure(std::span<const std::u16string_view> passage, std::size_t shareRun) const {
  CopyFigures figures;
  if (passage.empty() || suffixes_.empty()) return figures;
  const std::vector<std::uint32_t> symbols = symbolsOf(passage);
  std::size_t covered = 0, coveredUntil = 0;
  for (std::size_t start = 0; start < symbols.size(); ++start) {
    const auto [length, at] = longestPrefix(std::span(symbols).subspan(start));
    if (length > figures.longest.length) figures.longest = {length, start, tokenIndexOf(at), 0};
    if (length >= shareRun && length > 0) coveredUntil = std::max(coveredUntil, start + length);
    if (start < coveredUntil) ++covered;
  }
  if (figures.longest.length > 0) figures.longest.line = lineOf(figures.longest.corpusToken);
  figures.copiedShare = static_cast<double>(covered) / static_cast<double>(symbols.size());
  return figures;
}

}  // namespace corvane
