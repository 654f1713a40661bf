// Edit distance between two strings: the optimal string alignment distance,
// in which a swap of two neighbouring characters counts as one edit, as
// people mistype. Used to suggest what someone meant by a word the program
// does not know.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane {

// Gives up once the distance must exceed `bound` and answers bound + 1, so
// that comparing a word against a whole vocabulary stays cheap. Keeps its
// rows between calls.
class BoundedEditDistance {
 public:
  std::size_t operator()(std::u16string_view a, std::u16string_view b, std::size_t bound) { return within(a, b, bound); }
  std::size_t operator()(std::string_view a, std::string_view b, std::size_t bound) { return within(a, b, bound); }

 private:
  template <typename Char>
  std::size_t within(std::basic_string_view<Char> a, std::basic_string_view<Char> b, std::size_t bound) {
    if (std::max(a.size(), b.size()) - std::min(a.size(), b.size()) > bound) return bound + 1;
    beforeLast_.assign(b.size() + 1, 0);
    last_.resize(b.size() + 1);
    row_.resize(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last_[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      row_[0] = i;
      std::size_t rowMinimum = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t substitution = last_[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
        std::size_t best = std::min({last_[j] + 1, row_[j - 1] + 1, substitution});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, beforeLast_[j - 2] + 1);
        row_[j] = best;
        rowMinimum = std::min(rowMinimum, best);
      }
      if (rowMinimum > bound) return bound + 1;
      std::swap(beforeLast_, last_);
      std::swap(last_, row_);
    }
    return std::min(last_[b.size()], bound + 1);
  }

  std::vector<std::size_t> beforeLast_, last_, row_;
};

}  // namespace corvane
