// Finding the vocabulary token a person means by a word typed in a field.
// The tokenizer keeps punctuation other than its nine delimiters on a word
// ("Pison:"), a corpus may be lower-cased or not, and a field may hold stray
// blanks; the exact look-up (findWord, walk.h) refuses all of these. A word
// that has no known form gets the closest known words as suggestions.
//
// Both functions read a Memory's vocabulary and its word neurons'
// activations and change nothing; like the walk, they must not run while a
// training run changes that Memory. corvane-cli keeps the exact look-up and
// uses only the suggestions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Memory;

struct WordMatch {
  enum class Kind {
    Empty,      // nothing but blanks was typed
    Exact,      // the trimmed text is a token
    OtherForm,  // another form of it is: `token` differs in case or in punctuation at its ends
    Unknown,    // no form of it is known
  };
  Kind kind = Kind::Empty;
  std::u16string typed;  // what was typed, without leading and trailing blanks
  std::u16string token;  // the token to use: the exact or the other form; `typed` when unknown
};

// Trims `typed` and looks it up exactly; failing that, takes the form that
// differs from it least: in case alone before punctuation at the ends, a
// plain word before one with punctuation, then the most activated (the most
// often trained), then the first in the vocabulary. So "god" finds "God"
// over "GOD" and "God:" in the King James Version, and "Pison" finds
// "Pison:".
WordMatch resolveWord(const Memory& m, std::u16string_view typed);

// The known words closest to `typed` by edit distance (a swap of two
// neighbouring letters counts as one edit), compared without case and
// without punctuation at the ends: those at the smallest distance found, at
// most `count` of them. A word with no token within 1 edit (up to 4
// letters), 2 (up to 8) or 3 (longer) gets none; tokens holding blanks or
// control characters are never suggested, as no one types them. Each word
// is named once, by its best form: a plain one ("light" over "light:")
// before the most activated. Plain words come first, then the most activated.
std::vector<std::u16string> closestWords(const Memory& m, std::u16string_view typed, std::size_t count = 5);

// `words` in double quotes, separated by commas: "Pison:", "Pisgah".
std::u16string quotedWords(const std::vector<std::u16string>& words);

}  // namespace corvane
