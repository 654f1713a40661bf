#include "engine/generation.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "engine/memory.h"
#include "engine/walk.h"

namespace corvane {

namespace {

constexpr char16_t kPassageSeparator[] = u"\n...\n";

// Ends a trace whose way back runs in a loop, which happens when the
// target's own word neuron lies on it.
constexpr int kMaxTraceSteps = 101;

// Bits indexed by neuron id.
class SeenSet {
 public:
  explicit SeenSet(std::size_t neuronCount) : bits_((neuronCount + 63) / 64) {}
  bool contains(NeuronId id) const { return (bits_[word(id)] & bit(id)) != 0; }
  void insert(NeuronId id) { bits_[word(id)] |= bit(id); }

 private:
  static std::size_t word(NeuronId id) { return static_cast<std::size_t>(id) >> 6; }
  static std::uint64_t bit(NeuronId id) { return std::uint64_t{1} << (id & 63); }
  std::vector<std::uint64_t> bits_;
};

// The queue and seen set of one link search.
class SearchFrontier {
 public:
  SearchFrontier(const Memory& memory, NeuronId topic) : seen_(memory.neurons.size()) {
    queue_.push_back(topic);  // the topic is queued but not marked seen
  }
  bool empty() const { return head_ == queue_.size(); }
  bool seen(NeuronId id) const { return seen_.contains(id); }
  NeuronId take() { return queue_[head_++]; }

  // Queues `id` unless it was seen before; answers whether it did.
  bool discover(NeuronId id) {
    if (seen(id)) return false;
    queue_.push_back(id);  // before marking, so a failed push leaves no stray bit
    seen_.insert(id);
    return true;
  }

 private:
  std::vector<NeuronId> queue_;
  std::size_t head_ = 0;
  SeenSet seen_;
};

// Reads no neuron beyond the `wanted`th (at least 1): each read is likely a
// cache miss.
bool suffixChainHoldsAtLeast(const Memory& memory, NeuronId id, std::int32_t wanted) {
  for (std::int32_t count = 1; id != kNoNeuron; ++count, id = memory.at(id).suffix)
    if (count >= wanted) return true;
  return false;
}

void discoverFrom(Memory& memory, SearchFrontier& frontier, NeuronId parent, NeuronId candidate) {
  if (frontier.discover(candidate)) memory.setSearchParent(candidate, parent);
}

// A suffix can never be among the links (its order is lower). Most suffixes
// were seen before, and testing that first spares the walk along its chain.
void discoverCandidates(Memory& memory, SearchFrontier& frontier, NeuronId v, std::int32_t linkOrder) {
  for (NeuronId child : memory.linksOf(v)) discoverFrom(memory, frontier, v, child);
  const NeuronId suffix = memory.at(v).suffix;
  if (linkOrder >= 1 && suffix != kNoNeuron && !frontier.seen(suffix) &&
      suffixChainHoldsAtLeast(memory, suffix, linkOrder))
    discoverFrom(memory, frontier, v, suffix);
}

// The way from the topic to a match; the walk past it comes later.
GeneratedPassage tracedPassage(Memory& memory, NeuronId topic, NeuronId target, NeuronId match, bool orders) {
  memory.setSearchParent(target, match);
  GeneratedPassage passage;
  passage.words = tracePath(memory, topic, target, orders ? &passage.orders : nullptr);
  return passage;
}

template <typename T>
void append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Walked one by one: each continuation counts its own passage's tokens as
// the recent ones.
void continueWithWideAttention(const Memory& memory, RandomSources& random, std::vector<GeneratedPassage>& passages,
                               std::span<const NeuronId> matches, const LinkSearch& search) {
  TokenOrders orders;
  for (std::size_t k = 0; k < passages.size(); ++k) {
    GeneratedPassage& passage = passages[k];
    append(passage.words, walkFrom(memory, random, matches[k], search.extension,
                                   WalkOptions{.wideAttention = true, .before = passage.words,
                                               .orders = search.orders ? &orders : nullptr}));
    if (search.orders) append(passage.orders, orders);
  }
}

// The search draws no random numbers, so the walks past the matches can all
// run at its end, overlapped, in the order they would have run.
void continueTogether(const Memory& memory, RandomEngine& walkEngine, std::vector<GeneratedPassage>& passages,
                      std::span<const NeuronId> matches, const LinkSearch& search) {
  std::vector<TokenOrders> orders;
  const std::vector<std::vector<NeuronId>> continuations =
      walkEachFrom(memory, walkEngine, matches, search.extension, search.orders ? &orders : nullptr);
  for (std::size_t k = 0; k < passages.size(); ++k) {
    append(passages[k].words, continuations[k]);
    if (search.orders) append(passages[k].orders, orders[k]);
  }
}

GeneratedText generatedBy(GenerationMode mode, UnknownWords unknown = UnknownWords::None) {
  GeneratedText result;
  result.mode = mode;
  result.unknown = unknown;
  return result;
}

bool limitsCopies(const Settings& current, const GenerationOptions& options) {
  return options.corpus != nullptr && current.maxCopiedRun != kNoCopyLimit;
}

void measureCopies(const Memory& memory, GeneratedPassage& passage, const GenerationOptions& options) {
  if (options.corpus == nullptr) return;
  std::vector<std::u16string_view> tokens;
  tokens.reserve(passage.words.size());
  for (NeuronId id : passage.words) {
    const std::u16string* token = memory.tokenOf(id);
    tokens.push_back(token ? std::u16string_view(*token) : std::u16string_view());
  }
  passage.copy = options.corpus->measure(tokens, kCopiedShareRun);
}

// Whether `passage` copied a longer run than the limit; if so, counts it
// as left out.
bool refusedForCopying(const GeneratedPassage& passage, const Settings& current, const GenerationOptions& options,
                       GeneratedText& result) {
  if (!limitsCopies(current, options)) return false;
  const std::size_t copied = passage.copy->longest.length;
  if (copied <= static_cast<std::size_t>(current.maxCopiedRun)) return false;
  if (result.shortestRefusedRun == 0 || copied < result.shortestRefusedRun) result.shortestRefusedRun = copied;
  return true;
}

// Walks from the start `drawStart()` gives (kNoNeuron: none) until one
// keeps to the limit on copied runs, or kCopyTries walks did not.
template <typename DrawStart>
GeneratedText walkText(const Memory& memory, RandomSources& random, GenerationMode mode, DrawStart&& drawStart,
                       const Settings& current, const GenerationOptions& options) {
  GeneratedText result = generatedBy(mode);
  const int tries = limitsCopies(current, options) ? kCopyTries : 1;
  for (int attempt = 0; attempt < tries; ++attempt) {
    const NeuronId start = drawStart();
    if (start == kNoNeuron) return result;
    GeneratedPassage passage;
    passage.words = walkFrom(memory, random, start, current.length,
                             WalkOptions{.adventurous = options.adventurous, .wideAttention = current.wideAttention,
                                         .orders = options.orders ? &passage.orders : nullptr});
    measureCopies(memory, passage, options);
    ++result.drawn;
    if (refusedForCopying(passage, current, options, result)) continue;
    result.text = decodeTokens(memory, passage.words);
    result.passages.push_back(std::move(passage));
    return result;
  }
  result.copyLimitUnmet = true;
  return result;
}

GeneratedText walkFromRandomWord(const Memory& memory, RandomSources& random, const Settings& current,
                                 const GenerationOptions& options) {
  return walkText(
      memory, random, GenerationMode::RandomWalk,
      [&] {
        if (memory.vocabulary.empty()) return kNoNeuron;
        return memory.findWord(memory.vocabulary[uniformIndex(random.topic, memory.vocabulary.size())]);
      },
      current, options);
}

GeneratedText walkFromTopic(const Memory& memory, RandomSources& random, const std::u16string& topic,
                            const Settings& current, const GenerationOptions& options) {
  const NeuronId start = memory.findWord(topic);
  if (start == kNoNeuron) return generatedBy(GenerationMode::TopicWalk, UnknownWords::Topic);
  return walkText(memory, random, GenerationMode::TopicWalk, [start] { return start; }, current, options);
}

// Fisher-Yates from the front with the classic generator, so that the order
// of passages follows the C library's generator as glibc computes it.
std::vector<std::size_t> shuffledOrder(ClassicRand& classic, std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t j = static_cast<std::size_t>(classic.next()) % (i + 1);
    if (j != i) std::swap(order[i], order[j]);
  }
  return order;
}

// Passages left out for copying too much are dropped before the shuffle,
// so that without a limit the order draws what it always drew.
void joinInRandomOrder(const Memory& memory, ClassicRand& classic, std::vector<GeneratedPassage>& passages,
                       GeneratedText& result) {
  for (std::size_t index : shuffledOrder(classic, passages.size())) {
    result.text += kPassageSeparator;
    result.text += decodeTokens(memory, passages[index].words);
    result.passages.push_back(std::move(passages[index]));
  }
}

GeneratedText linkTopicToTarget(Memory& memory, RandomSources& random, const std::u16string& topic,
                                const std::u16string& target, const Settings& current,
                                const GenerationOptions& options) {
  const NeuronId from = memory.findWord(topic);
  const NeuronId to = memory.findWord(target);
  if (from == kNoNeuron && to == kNoNeuron) return generatedBy(GenerationMode::Linking, UnknownWords::Both);
  if (from == kNoNeuron) return generatedBy(GenerationMode::Linking, UnknownWords::Topic);
  if (to == kNoNeuron) return generatedBy(GenerationMode::Linking, UnknownWords::Target);

  GeneratedText result = generatedBy(GenerationMode::Linking);
  std::vector<GeneratedPassage> found =
      searchLinkedPassages(memory, random, from, to,
                           LinkSearch{current.linkOrder, current.maxSearch, current.sentenceExtension,
                                      current.wideAttention, options.orders});
  std::vector<GeneratedPassage> kept;
  for (GeneratedPassage& passage : found) {
    measureCopies(memory, passage, options);
    if (!refusedForCopying(passage, current, options, result)) kept.push_back(std::move(passage));
  }
  result.drawn = found.size();
  result.copyLimitUnmet = kept.empty() && !found.empty();
  joinInRandomOrder(memory, random.classic, kept, result);
  return result;
}

}  // namespace

GeneratedText generateText(Memory& memory, RandomSources& random, const Settings& current,
                           const std::u16string& topic, const std::u16string& target,
                           const GenerationOptions& options) {
  if (topic.empty()) return walkFromRandomWord(memory, random, current, options);
  if (target.empty()) return walkFromTopic(memory, random, topic, current, options);
  return linkTopicToTarget(memory, random, topic, target, current, options);
}

std::vector<GeneratedPassage> searchLinkedPassages(Memory& memory, RandomSources& random, NeuronId topic,
                                                   NeuronId target, const LinkSearch& search,
                                                   const SearchVisitor& onTaken) {
  SearchFrontier frontier(memory, topic);
  std::vector<GeneratedPassage> passages;
  std::vector<NeuronId> matches;
  for (std::int64_t step = 1; step != search.maxSearch; ++step) {
    const NeuronId v = frontier.take();
    if (onTaken) onTaken(v);
    if (memory.at(v).lastWord == target) {
      passages.push_back(tracedPassage(memory, topic, target, v, search.orders));
      matches.push_back(v);
    }
    discoverCandidates(memory, frontier, v, search.linkOrder);
    if (frontier.empty()) break;
  }
  if (search.wideAttention)
    continueWithWideAttention(memory, random, passages, matches, search);
  else
    continueTogether(memory, random.walk, passages, matches, search);
  return passages;
}

std::vector<Passage> searchLinks(Memory& memory, RandomSources& random, NeuronId topic, NeuronId target,
                                 std::int32_t linkOrder, std::int32_t maxSearch, std::int32_t extension,
                                 const SearchVisitor& onTaken) {
  std::vector<Passage> passages;
  for (GeneratedPassage& passage :
       searchLinkedPassages(memory, random, topic, target, LinkSearch{linkOrder, maxSearch, extension}, onTaken))
    passages.push_back(std::move(passage.words));
  return passages;
}

// Traced backwards, a token's order is known once the step that brought it
// in is: the last one appended waits while the steps before it only drop
// leading tokens.
std::vector<NeuronId> tracePath(const Memory& memory, NeuronId topic, NeuronId target, TokenOrders* orders) {
  std::vector<NeuronId> trail;
  if (orders) orders->clear();
  bool orderPending = false;
  const auto settleOrder = [&](NeuronId broughtBy) {
    if (orders && orderPending) orders->back() = memory.at(broughtBy).order - 1;
    orderPending = false;
  };
  NeuronId current = target;
  for (int step = 0; step < kMaxTraceSteps && current != topic; ++step) {
    const NeuronId parent = memory.at(current).searchParent;
    if (parent == kNoNeuron) break;  // not reached by this search: nothing further back
    // A step that only dropped leading tokens adds no token of its own. The
    // first step leads to the match, which carries the target token.
    const bool droppedLeadingToken = memory.at(parent).suffix == current;
    if (step > 0 && !droppedLeadingToken) settleOrder(current);
    if (step == 0 || !droppedLeadingToken) {
      trail.push_back(parent);
      if (orders) orders->push_back(0);
      orderPending = true;
    }
    current = parent;
  }
  settleOrder(current);  // the topic's order is 0
  std::reverse(trail.begin(), trail.end());
  if (orders) std::reverse(orders->begin(), orders->end());
  std::transform(trail.begin(), trail.end(), trail.begin(), [&](NeuronId id) { return lastTokenOf(memory.at(id), id); });
  return trail;
}

}  // namespace corvane
