// Suffix sorting over an integer alphabet (SA-IS: induced sorting of the
// leftmost S-type suffixes, recursing on the string of their names).
//
// Linear time; besides the text and the result it needs one bit per symbol
// and two counters per alphabet symbol at each level, the reduced string of
// the recursion living in the result's own storage.
#pragma once

#include <cstdint>
#include <span>

namespace corvane {

// Fills `order` (the same length as `text`) with the start positions of the
// suffixes of `text` in lexicographic order. `text` must end with a symbol 0
// that occurs nowhere else, and every symbol must be below `alphabetSize`.
// The text holds at most 2^31 - 1 symbols.
void sortSuffixes(std::span<const std::uint32_t> text, std::uint32_t alphabetSize, std::span<std::int32_t> order);

}  // namespace corvane
