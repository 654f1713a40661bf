/*
 * Turns what a person typed into vocabulary tokens by comparing folded cores: the text cut down to
 * its outermost letters or digits, then lower-cased. resolveWord asks the memory's exact index
 * first and scans the whole vocabulary only when that fails, ranking the tokens whose core agrees.
 * closestWords scans with a shrinking edit-distance bound and passes the survivors to
 * bestFormOfEach, which keeps one token per core. Suggestions point into the vocabulary while a
 * call runs, so the Memory must not change meanwhile.
 */
#include "engine/word_lookup.h"

#include <algorithm>
#include <tuple>

#include "engine/edit_distance.h"
#include "engine/memory.h"
#include "engine/text_encoding.h"

namespace corvane {

namespace {

bool isBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' ||
         unit == u'\u00A0';
}

bool isControlOrBlank(char16_t unit) { return unit < 0x20 || unit == 0x7F || isBlank(unit); }

std::u16string trimmed(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

// The text without what is not a letter or digit at either end.
std::u16string_view core(std::u16string_view text) {
  while (!text.empty() && !isLetterOrDigit(text.front())) text.remove_prefix(1);
  while (!text.empty() && !isLetterOrDigit(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string lowerCased(std::u16string_view text) {
  std::u16string lower(text);
  lowerCaseInPlace(lower);
  return lower;
}

// Nothing but letters and digits at its ends: "light", not "light:".
bool isPlain(std::u16string_view token) { return core(token).size() == token.size(); }

// The key under which forms of one word meet.
std::u16string foldedCore(std::u16string_view text) { return lowerCased(core(text)); }

std::int32_t activationOf(const Memory& m, const std::u16string& token) {
  const NeuronId id = m.findWord(token);
  return id == kNoNeuron ? 0 : m.at(id).activation;
}

// Measured on the folded key, not the typed text: "light:" counts as 5 letters and allows 2 edits.
std::size_t allowedDistance(std::size_t letters) { return letters <= 4 ? 1 : letters <= 8 ? 2 : 3; }

struct Suggestion {
  std::u16string key;  // foldedCore of the token
  // Points into m.vocabulary; bestFormOfEach copies only the tokens it returns.
  const std::u16string* token;
  bool plain;  // nothing but letters and digits at its ends
  std::int32_t activation;
};

// Plain words first, then the most activated, then in vocabulary order.
bool better(const Suggestion& x, const Suggestion& y) {
  // true compares greater than false, so plain words win before activation is looked at. Equal
  // pairs are better in neither direction, which leaves their order to the sort.
  return std::tie(x.plain, x.activation) > std::tie(y.plain, y.activation);
}

// One suggestion per word: its best form.
std::vector<std::u16string> bestFormOfEach(std::vector<Suggestion> nearest, std::size_t count) {
  // Must be stable: tokens that tie keep the vocabulary order in which they were collected.
  std::stable_sort(nearest.begin(), nearest.end(), better);
  std::vector<std::u16string> words, keys;
  for (const Suggestion& s : nearest) {
    if (words.size() == count) break;
    // The best form of a key comes first after sorting, so each later token with that key is a
    // lesser form and is skipped.
    if (std::find(keys.begin(), keys.end(), s.key) != keys.end()) continue;
    keys.push_back(s.key);
    words.push_back(*s.token);
  }
  return words;
}

}  // namespace

WordMatch resolveWord(const Memory& m, std::u16string_view typed) {
  WordMatch match;
  match.typed = trimmed(typed);
  match.token = match.typed;
  if (match.typed.empty()) return match;
  match.kind = WordMatch::Kind::Exact;
  if (m.findWord(match.typed) != kNoNeuron) return match;

  match.kind = WordMatch::Kind::Unknown;
  const std::u16string key = foldedCore(match.typed);
  // Punctuation alone folds to an empty key, which would equal the key of every punctuation token,
  // so it stays Unknown.
  if (key.empty()) return match;
  const std::u16string lowerTyped = lowerCased(match.typed);
  const std::u16string_view typedCore = core(match.typed);
  // (differs in more than case, differs in case, not a plain word, minus activation)
  using Rank = std::tuple<bool, bool, bool, std::int64_t>;
  Rank best{true, true, true, 1};
  for (const std::u16string& token : m.vocabulary) {
    if (token.size() < key.size() || foldedCore(token) != key) continue;
    // The smallest rank wins, as false sorts before true and activation is negated. For "god",
    // "God" ranks {false, true, false, ...} and beats "God:" at {true, true, true, ...} whatever
    // their activations.
    const Rank rank{lowerCased(token) != lowerTyped, core(token) != typedCore, !isPlain(token),
                    -std::int64_t{activationOf(m, token)}};
    // The first match is taken whatever its rank; after that only a strictly smaller rank replaces
    // it, so ties keep the earlier token.
    if (match.kind == WordMatch::Kind::OtherForm && !(rank < best)) continue;
    best = rank;
    match.kind = WordMatch::Kind::OtherForm;
    match.token = token;
  }
  return match;
}

std::vector<std::u16string> closestWords(const Memory& m, std::u16string_view typed, std::size_t count) {
  const std::u16string key = foldedCore(trimmed(typed));
  if (key.empty() || count == 0) return {};
  std::size_t bound = allowedDistance(key.size());
  BoundedEditDistance distance;
  std::vector<Suggestion> nearest;
  for (const std::u16string& token : m.vocabulary) {
    if (std::any_of(token.begin(), token.end(), isControlOrBlank)) continue;
    std::u16string tokenKey = foldedCore(token);
    if (tokenKey.empty()) continue;
    const std::size_t d = distance(key, tokenKey, bound);
    if (d > bound) continue;
    // A closer token makes all earlier ones obsolete. For "lihgt" the bound starts at 2; "light",
    // one swap away, clears any tokens kept at distance 2 and lowers the bound to 1 for the rest
    // of the scan.
    if (d < bound) nearest.clear();
    bound = d;
    nearest.push_back({std::move(tokenKey), &token, isPlain(token), activationOf(m, token)});
  }
  return bestFormOfEach(std::move(nearest), count);
}

std::u16string quotedWords(const std::vector<std::u16string>& words) {
  std::u16string list;
  for (const std::u16string& word : words) list += (list.empty() ? u"\"" : u", \"") + word + u"\"";
  return list;
}

}  // namespace corvane
