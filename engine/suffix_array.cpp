#include "engine/suffix_array.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace corvane {

namespace {

using Index = std::int32_t;
constexpr Index kEmpty = -1;

template <typename Symbol>
void sortLevel(const Symbol* text, Index length, Index alphabetSize, Index* order);

// One level of the sort. A suffix is S-type when it is smaller than the one
// after it, L-type when larger; an LMS position is an S-type one after an
// L-type one. Sorting the LMS suffixes is enough: every other suffix is
// then induced from them in two scans.
template <typename Symbol>
class Level {
 public:
  Level(const Symbol* text, Index length, Index alphabetSize, Index* order)
      : s_(text), n_(length), order_(order), smaller_(static_cast<std::size_t>(length)),
        counts_(static_cast<std::size_t>(alphabetSize)), heads_(static_cast<std::size_t>(alphabetSize)) {
    classify();
    for (Index i = 0; i < n_; ++i) ++counts_[at(i)];
  }

  void sort() {
    const Index lmsCount = sortLmsSubstrings();
    const Index names = nameLmsSubstrings(lmsCount);
    const Index* reduced = order_ + n_ - lmsCount;
    // Equal names leave ties that only the suffixes after them break.
    if (names < lmsCount)
      sortLevel(reduced, lmsCount, names, order_);
    else
      for (Index i = 0; i < lmsCount; ++i) order_[reduced[i]] = i;
    placeSortedLmsSuffixes(lmsCount);
    induce();
  }

 private:
  std::size_t at(Index i) const { return static_cast<std::size_t>(s_[i]); }
  bool isS(Index i) const { return smaller_[static_cast<std::size_t>(i)]; }
  bool isLms(Index i) const { return i > 0 && isS(i) && !isS(i - 1); }

  void classify() {
    smaller_[static_cast<std::size_t>(n_ - 1)] = true;  // the closing symbol
    for (Index i = n_ - 2; i >= 0; --i)
      smaller_[static_cast<std::size_t>(i)] = s_[i] < s_[i + 1] || (s_[i] == s_[i + 1] && isS(i + 1));
  }

  void setHeadsToBucketStarts() {
    Index sum = 0;
    for (std::size_t c = 0; c < counts_.size(); ++c) {
      heads_[c] = sum;
      sum += counts_[c];
    }
  }
  void setHeadsToBucketEnds() {
    Index sum = 0;
    for (std::size_t c = 0; c < counts_.size(); ++c) {
      sum += counts_[c];
      heads_[c] = sum;
    }
  }

  // L-type suffixes left to right from the bucket starts, then S-type ones
  // right to left from the bucket ends, each from the suffix one after it.
  void induce() {
    setHeadsToBucketStarts();
    for (Index k = 0; k < n_; ++k)
      if (const Index j = order_[k] - 1; order_[k] > 0 && !isS(j)) order_[heads_[at(j)]++] = j;
    setHeadsToBucketEnds();
    for (Index k = n_ - 1; k >= 0; --k)
      if (const Index j = order_[k] - 1; order_[k] > 0 && isS(j)) order_[--heads_[at(j)]] = j;
  }

  // Sorts the LMS substrings (from one LMS position to the next) and leaves
  // their positions in that order at the front; returns how many there are.
  Index sortLmsSubstrings() {
    std::fill(order_, order_ + n_, kEmpty);
    setHeadsToBucketEnds();
    for (Index i = 1; i < n_; ++i)
      if (isLms(i)) order_[--heads_[at(i)]] = i;
    induce();
    Index lmsCount = 0;
    for (Index k = 0; k < n_; ++k)
      if (isLms(order_[k])) order_[lmsCount++] = order_[k];
    return lmsCount;
  }

  bool sameLmsSubstring(Index a, Index b) const {
    for (Index d = 0;; ++d) {
      if (s_[a + d] != s_[b + d] || isS(a + d) != isS(b + d)) return false;
      const bool aEnds = d > 0 && isLms(a + d);
      const bool bEnds = d > 0 && isLms(b + d);
      if (aEnds || bEnds) return aEnds && bEnds;
    }
  }

  // Names the sorted LMS substrings by rank (equal ones alike) and leaves
  // the names in text order at the back: the reduced string. LMS positions
  // are at least two apart, so position p's name fits at lmsCount + p / 2.
  Index nameLmsSubstrings(Index lmsCount) {
    std::fill(order_ + lmsCount, order_ + n_, kEmpty);
    Index names = 0;
    Index previous = kEmpty;
    for (Index k = 0; k < lmsCount; ++k) {
      const Index position = order_[k];
      if (previous == kEmpty || !sameLmsSubstring(previous, position)) {
        ++names;
        previous = position;
      }
      order_[lmsCount + position / 2] = names - 1;
    }
    Index to = n_ - 1;
    for (Index k = n_ - 1; k >= lmsCount; --k)
      if (order_[k] != kEmpty) order_[to--] = order_[k];
    return names;
  }

  // Turns the order of the reduced string's suffixes into LMS positions and
  // puts them at the ends of their buckets, keeping their order.
  void placeSortedLmsSuffixes(Index lmsCount) {
    Index* positions = order_ + n_ - lmsCount;
    Index j = 0;
    for (Index i = 1; i < n_; ++i)
      if (isLms(i)) positions[j++] = i;
    for (Index k = 0; k < lmsCount; ++k) order_[k] = positions[order_[k]];
    std::fill(order_ + lmsCount, order_ + n_, kEmpty);
    setHeadsToBucketEnds();
    for (Index k = lmsCount - 1; k >= 0; --k) {
      const Index position = order_[k];
      order_[k] = kEmpty;
      order_[--heads_[at(position)]] = position;
    }
  }

  const Symbol* s_;
  Index n_;
  Index* order_;
  std::vector<bool> smaller_;  // S-type
  std::vector<Index> counts_;
  std::vector<Index> heads_;
};

template <typename Symbol>
void sortLevel(const Symbol* text, Index length, Index alphabetSize, Index* order) {
  if (length == 1) {
    order[0] = 0;
    return;
  }
  Level<Symbol>(text, length, alphabetSize, order).sort();
}

}  // namespace

void sortSuffixes(std::span<const std::uint32_t> text, std::uint32_t alphabetSize, std::span<std::int32_t> order) {
  assert(order.size() == text.size() && !text.empty() && text.back() == 0);
  assert(text.size() <= static_cast<std::size_t>(INT32_MAX) && alphabetSize <= static_cast<std::uint32_t>(INT32_MAX));
  sortLevel(text.data(), static_cast<Index>(text.size()), static_cast<Index>(alphabetSize), order.data());
}

}  // namespace corvane
