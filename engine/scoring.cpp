/*
 * Prices a text in bits, token by token, and tallies what the walk could have written. The
 * constructor counts once what the contexts and words hold, and the scoring methods read those
 * totals. tokenCost() starts from a floor, the vocabulary's share or, for an unseen token, a
 * chance from its spelling and its earlier uses in the text; for a known word it then mixes in the
 * contexts from the shortest to the longest. The context reached and the new tokens counted carry
 * over to the next token, so a text has to be scored in order.
 */
#include "engine/scoring.h"

#include <algorithm>
#include <cmath>

#include "engine/memory.h"
#include "engine/next_words.h"

namespace corvane {

namespace {

// Spelling reads at most this many of the vocabulary's tokens (the first
// ones, in the order training met them): enough to learn how words are
// spelt, and a model of millions of tokens stays quick to load.
constexpr std::size_t kSpelledTypes = 100000;

// Symbols of the spelling model: a UTF-16 unit, or the end of the token.
constexpr std::uint32_t kEndOfToken = 0x10000;
// The 65,536 possible units and the end of the token, for the uniform chance beneath the spelling
// contexts.
constexpr double kSymbols = 0x10001;

// A surrogate pair is one character of four bytes, so its second unit is skipped; a surrogate
// without its partner counts three.
std::size_t utf8Bytes(std::u16string_view token) {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < token.size(); ++k) {
    const char16_t unit = token[k];
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < token.size() && token[k + 1] >= 0xDC00 && token[k + 1] < 0xE000) {
      bytes += 4;
      ++k;
    } else bytes += 3;
  }
  return bytes;
}

// Each step can be undone, as the multipliers are odd, so two different inputs never give the same
// output.
std::uint64_t mix(std::uint64_t value) {
  value ^= value >> 31;
  value *= 0x7FB5D329728EA185ull;
  value ^= value >> 27;
  value *= 0x81DADEF4BC2DD44Dull;
  value ^= value >> 33;
  return value;
}

// The spelling context of `units` (the units before the symbol), at the
// token's start or not; the unconditional context is its own key.
std::uint64_t spellingKey(std::u16string_view units, bool atStart) {
  // Length and start flag go in first, so an empty context at the token's start and one inside it
  // get different keys.
  std::uint64_t key = 0x9E3779B97F4A7C15ull + units.size() * 2 + (atStart ? 1 : 0);
  for (char16_t unit : units) key = mix(key ^ unit) + 0x632BE59BD9B4E019ull;
  return key;
}
constexpr std::uint64_t kUnconditional = 0;

std::uint32_t symbolAt(std::u16string_view token, std::size_t i) { return i < token.size() ? token[i] : kEndOfToken; }

// Order 1 is class 0; orders from kClasses up share the last class.
int contextClass(const Neuron& context) { return std::min(context.order, SmoothingConstants::kClasses) - 1; }

}  // namespace

// ---- Spelling ----

std::uint32_t SpellingModel::Counts::countOf(std::uint32_t symbol) const {
  for (const auto& [s, count] : symbols)
    if (s == symbol) return count;
  return 0;
}

void SpellingModel::add(std::uint64_t key, std::uint32_t symbol) {
  Counts& counts = contexts_[key];
  ++counts.total;
  for (auto& [s, count] : counts.symbols)
    if (s == symbol) {
      // singles holds the number of symbols counted exactly once, so a symbol leaves it at its
      // second count.
      if (++count == 2) --counts.singles;
      return;
    }
  counts.symbols.emplace_back(symbol, 1);
  ++counts.singles;
}

SpellingModel::SpellingModel(const Memory& m, double discount, double extra) : discount_(discount), extra_(extra) {
  const std::size_t types = std::min(m.vocabulary.size(), kSpelledTypes);
  for (std::size_t t = 0; t < types; ++t) {
    const std::u16string_view token = m.vocabulary[t];
    // The end of the token is a symbol too, hence the <=. In "ab" the b is counted without
    // conditions, after an empty context inside the token, and after an a at the token's start.
    for (std::size_t i = 0; i <= token.size(); ++i) {
      const std::uint32_t symbol = symbolAt(token, i);
      add(kUnconditional, symbol);
      for (std::size_t k = 0; k <= std::min<std::size_t>(kSpellingOrder, i); ++k)
        add(spellingKey(token.substr(i - k, k), i == k), symbol);
    }
  }
}

double SpellingModel::bits(std::u16string_view token) const {
  double bits = 0;
  // Each seen symbol gives up discount_, and what is given up, plus extra_, weights the shorter
  // context's chance. With counts 3 and 1, a discount of 0.5 and an extra of 1, the first symbol
  // gets 2.5/5 plus 2/5 of the lower chance. A context never trained passes the lower chance on
  // unchanged.
  const auto mixIn = [this](std::uint64_t key, std::uint32_t symbol, double lower) {
    const auto found = contexts_.find(key);
    if (found == contexts_.end()) return lower;
    const Counts& counts = found->second;
    const double t = counts.total, n = double(counts.symbols.size());
    const double own = std::max(double(counts.countOf(symbol)) - discount_, 0.0) / (t + extra_);
    return own + (discount_ * n + extra_) / (t + extra_) * lower;
  };
  for (std::size_t i = 0; i <= token.size(); ++i) {
    const std::uint32_t symbol = symbolAt(token, i);
    double p = mixIn(kUnconditional, symbol, 1.0 / kSymbols);
    for (std::size_t k = 0; k <= std::min<std::size_t>(kSpellingOrder, i); ++k)
      p = mixIn(spellingKey(token.substr(i - k, k), i == k), symbol, p);
    bits -= std::log2(p);
  }
  return bits;
}

// ---- Tokens the memory never saw, met earlier in the same text ----

class TextScorer::NewTokens {
 public:
  explicit NewTokens(const SmoothingConstants& constants)
      : discount_(constants.newTokenDiscount), extra_(constants.newTokenExtra) {}
  // The chance of `token` given the spelling chance of a token not met yet;
  // then counts it.
  double chance(std::u16string_view token, double spelled) {
    std::uint32_t& count = counts_[std::u16string(token)];
    // The look-up above has already inserted a new token with count 0, which must not pass for one
    // seen: after x x y, asking for z gives n = 2, not 3.
    const double t = total_, n = double(counts_.size() - (count == 0 ? 1 : 0));
    double p = spelled;
    if (t > 0) p = std::max(double(count) - discount_, 0.0) / (t + extra_) + (discount_ * n + extra_) / (t + extra_) * spelled;
    ++count;
    ++total_;
    return p;
  }

 private:
  std::unordered_map<std::u16string, std::uint32_t> counts_;
  std::uint64_t total_ = 0;
  double discount_, extra_;
};

// ---- The scorer ----

TextScorer::TextScorer(const Memory& m, const ScoringOptions& options, const SmoothingConstants& constants)
    : memory_(m),
      options_(options),
      constants_(constants),
      spelling_(m, constants.spellingDiscount, constants.spellingExtra) {
  // Every entry must exist before the loop, since a pair adds to the entry of its last word,
  // wherever that lies in the table.
  totals_.assign(m.neurons.size(), {});
  for (std::size_t k = 0; k < m.neurons.size(); ++k) {
    const NeuronId id = static_cast<NeuronId>(k);
    const Neuron& neuron = m.neurons[k];
    ContextTotals& totals = totals_[k];
    for (NeuronId child : m.linksOf(id)) {
      const double count = continuationCount(child);
      totals.total += static_cast<std::uint32_t>(count);
      if (count <= 1) ++totals.ones;
    }
    // The vocabulary counts each word by the pairs that end with it.
    if (neuron.order == 2 && m.holds(neuron.lastWord)) totals_[static_cast<std::size_t>(neuron.lastWord)].wordCount +=
        static_cast<std::uint32_t>(continuationCount(id));
  }
  // Needs the finished word counts, so it follows the loop above. A word that ends no pair counts
  // as 1 and so still weighs in the total.
  for (NeuronId word : m.wordNeuronIds) {
    if (!m.holds(word)) continue;
    const double count = std::max<double>(totals_[static_cast<std::size_t>(word)].wordCount, 1);
    vocabularyTotal_ += count;
    vocabularyDistinct_ += 1;
    if (count <= 1) vocabularyOnes_ += 1;
  }
}

// A pair counts one less than its activation, other neurons their full activation, and none less
// than 1: activation 5 gives 4 for a pair and 5 for a triple. Totals and shares must both use this
// count to stay consistent.
double TextScorer::continuationCount(NeuronId child) const {
  const Neuron& neuron = memory_.at(child);
  const double activation = neuron.order == 2 ? double(neuron.activation) - 1 : double(neuron.activation);
  return std::max(activation, 1.0);
}

// missing is the part of the context's activation its continuations do not account for: activation
// 10 with a total of 7 gives 3, each adding the class's weight to the escape.
double TextScorer::escapeCount(NeuronId context, int c, int single) const {
  const double missing =
      std::max(double(memory_.at(context).activation) - double(totals_[static_cast<std::size_t>(context)].total), 0.0);
  return constants_.extra[c][single] + constants_.missing[c][single] * missing;
}

double TextScorer::ownShare(NeuronId context, double count) const {
  const Neuron& neuron = memory_.at(context);
  const int c = contextClass(neuron), single = neuron.links.count == 1 ? 1 : 0;
  const double discount = count <= 1 ? constants_.once[c][single] : constants_.more[c][single];
  const double t = totals_[static_cast<std::size_t>(context)].total;
  return std::max(count - discount, 0.0) / (t + escapeCount(context, c, single));
}

// Collects what ownShare() takes off, over the same denominator, so all shares add up to 1 while
// no discount exceeds its count. With counts 1 and 4, discounts 0.5 and 0.8 and an escape count of
// 2, the own shares are 0.5/7 and 3.2/7 and the escape is 3.3/7.
double TextScorer::escapeShare(NeuronId context) const {
  const Neuron& neuron = memory_.at(context);
  const int c = contextClass(neuron), single = neuron.links.count == 1 ? 1 : 0;
  const ContextTotals& totals = totals_[static_cast<std::size_t>(context)];
  const double ones = totals.ones, more = double(neuron.links.count) - ones;
  const double extra = escapeCount(context, c, single);
  return (constants_.once[c][single] * ones + constants_.more[c][single] * more + extra) / (double(totals.total) + extra);
}

// The denominator equals the one in vocabularyEscape(); change both together.
double TextScorer::vocabularyShare(NeuronId word) const {
  const double count = std::max<double>(totals_[static_cast<std::size_t>(word)].wordCount, 1);
  const double discount = count <= 1 ? constants_.vocabularyOnce : constants_.vocabularyMore;
  return std::max(count - discount, 0.0) / (vocabularyTotal_ * (1 + constants_.vocabularyExtra));
}

double TextScorer::vocabularyEscape() const {
  const double more = vocabularyDistinct_ - vocabularyOnes_;
  const double extra = constants_.vocabularyExtra * vocabularyTotal_;
  return (constants_.vocabularyOnce * vocabularyOnes_ + constants_.vocabularyMore * more + extra) /
         (vocabularyTotal_ + extra);
}

// `seen` must be one object for the whole text, and `walk` must come in zeroed, because considered
// == 0 marks that no context with continuations has been met yet.
double TextScorer::tokenCost(NeuronId context, NeuronId word, std::u16string_view token, NewTokens& seen,
                             NeuronId& reached, WalkStep& walk) const {
  // The floor: the vocabulary, or a token never trained.
  double p = word != kNoNeuron ? vocabularyShare(word)
                               : vocabularyEscape() * seen.chance(token, std::exp2(-spelling_.bits(token)));
  // Where the text goes on from is the next words' rule, not this mixture's.
  reached = contextAfterWord(memory_, context, word);
  if (context == kNoNeuron) return -std::log2(p);
  if (word == kNoNeuron) {
    // The walk could not have written it, if it could write anything there.
    for (NeuronId at = context; at != kNoNeuron && walk.considered == 0; at = memory_.at(at).suffix)
      walk.considered = memory_.at(at).links.count != 0 ? 1 : 0;
    return -std::log2(p);
  }
  // The contexts, longest first, each with its continuation by the token;
  // then mixed in from the shortest.
  std::pair<NeuronId, NeuronId> chain[256];
  std::size_t depth = 0;
  bool cutReached = false;
  // The contexts longer than the one the reached context continues have no
  // continuation by the token, and without a context reached none has.
  // Below a continuation found, the next shorter one is usually its suffix:
  // its record is read for its count anyway, where a look-up would search.
  const NeuronId reachedFrom = reached != word ? memory_.at(reached).prefix : kNoNeuron;
  bool found = false;
  NeuronId candidate = kNoNeuron;
  for (NeuronId at = context; at != kNoNeuron; at = memory_.at(at).suffix) {
    const Neuron& neuron = memory_.at(at);
    // Longer contexts than the limit are still visited, for the walk's figures and to find
    // continuations, but not mixed in. A limit of 0 or less means none.
    cutReached = cutReached || options_.maxContextOrder <= 0 || neuron.order <= options_.maxContextOrder;
    if (neuron.links.count == 0) continue;
    NeuronId next = kNoNeuron;
    if (at == reachedFrom) {
      next = reached;
      found = true;
    } else if (found) {
      // A continuation is one order above its context, so for a context of order 2 candidates
      // above order 3 are passed over. The one left is taken only if its prefix is this very
      // context; otherwise the look-up decides.
      while (candidate != kNoNeuron && memory_.at(candidate).order > neuron.order + 1)
        candidate = memory_.at(candidate).suffix;
      next = candidate != kNoNeuron && memory_.at(candidate).prefix == at ? candidate
                                                                          : memory_.findContinuation(at, word);
    }
    // Comes before the order limit is applied, so maxContextOrder does not change the walk's
    // figures.
    if (walk.considered == 0) {
      walk.considered = 1;
      walk.written = next != kNoNeuron ? 1 : 0;
      walk.links = neuron.links.count;
    }
    if (next != kNoNeuron) candidate = memory_.at(next).suffix;
    if (cutReached && depth < std::size(chain)) chain[depth++] = {at, next};
  }
  // From a floor of 0.01, a short context with own share 0.2 and escape 0.5 gives 0.205; a longer
  // one without the continuation and with escape 0.4 then gives 0.082, about 3.6 bits.
  while (depth > 0) {
    const auto [at, next] = chain[--depth];
    p = (next != kNoNeuron ? ownShare(at, continuationCount(next)) : 0.0) + escapeShare(at) * p;
  }
  return -std::log2(p);
}

// tokens[k] is the text of words[k], so `tokens` must be at least as long as `words`.
TextScore TextScorer::score(std::span<const NeuronId> words, std::span<const std::u16string_view> tokens) const {
  TextScore result;
  NewTokens seen(constants_);
  NeuronId context = kNoNeuron;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const NeuronId word = words[k];
    ++result.tokens;
    result.bytes += utf8Bytes(tokens[k]);
    if (word == kNoNeuron) ++result.unknownTokens;
    WalkStep walk;
    NeuronId reached = kNoNeuron;
    result.bits += tokenCost(context, word, tokens[k], seen, reached, walk);
    context = reached;
    // The walk's view, from the first context with continuations.
    result.walkConsidered += walk.considered;
    if (walk.written) {
      ++result.walkWritten;
      // The bits of an even pick among the links: 8 links cost 3 bits.
      result.walkBits += std::log2(double(walk.links));
    }
  }
  return result;
}

TextScore TextScorer::score(std::span<const std::u16string> tokens) const {
  std::vector<NeuronId> words;
  std::vector<std::u16string_view> views;
  for (const std::u16string& token : tokens) {
    words.push_back(memory_.findWord(token));
    views.push_back(token);
  }
  return score(words, views);
}

// Reads the text as score() does, so the entries add up to that score's bits.
std::vector<double> TextScorer::tokenBits(std::span<const std::u16string> tokens) const {
  std::vector<double> bits;
  NewTokens seen(constants_);
  NeuronId context = kNoNeuron;
  for (const std::u16string& token : tokens) {
    NeuronId reached = kNoNeuron;
    WalkStep walk;
    bits.push_back(tokenCost(context, memory_.findWord(token), token, seen, reached, walk));
    context = reached;
  }
  return bits;
}

std::vector<NeuronId> TextScorer::contextsReached(std::span<const NeuronId> words) const {
  std::vector<NeuronId> contexts;
  contexts.reserve(words.size());
  NewTokens seen(constants_);
  NeuronId context = kNoNeuron;
  for (const NeuronId word : words) {
    // The text only affects the cost, which is dropped here, so an empty view does not change the
    // contexts reached.
    const std::u16string* token = memory_.tokenOf(word);
    NeuronId reached = kNoNeuron;
    WalkStep walk;
    tokenCost(context, word, token != nullptr ? std::u16string_view(*token) : std::u16string_view(), seen, reached,
              walk);
    contexts.push_back(context = reached);
  }
  return contexts;
}

ContextShares TextScorer::sharesAt(NeuronId context) const {
  ContextShares shares;
  for (NeuronId child : memory_.linksOf(context)) shares.continuations.emplace_back(child, ownShare(context, continuationCount(child)));
  shares.escape = escapeShare(context);
  return shares;
}

// Passes over the ids the constructor passed over, so the shares cover the same words as
// vocabularyTotal_.
ContextShares TextScorer::vocabularyShares() const {
  ContextShares shares;
  for (NeuronId word : memory_.wordNeuronIds)
    if (memory_.holds(word)) shares.continuations.emplace_back(word, vocabularyShare(word));
  shares.escape = vocabularyEscape();
  return shares;
}

}  // namespace corvane
