#include "engine/generation.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "engine/memory.h"
#include "engine/walk.h"

namespace corvane {

RandomEngine topicEngine;

namespace {

constexpr char16_t kNoTopicStatus[] = u"Topic Word: Not specificed.";
constexpr char16_t kUnknownTopicStatus[] = u"Topic Word: Unknown! Please check spelling or try a different word";
constexpr char16_t kUnknownTargetStatus[] = u"Target Word: Unkown! Please check spelling or try a different word";
constexpr char16_t kBothUnknownStatus[] =
    u"Both Topic and Target words are unknown! Please check spelling or try different words\n";
constexpr char16_t kPassageSeparator[] = u"\n...\n";

// Ends a trace whose way back runs in a loop, which happens when the
// target's own word neuron lies on it.
constexpr int kMaxTraceSteps = 101;

// Bits indexed by neuron id.
class SeenSet {
 public:
  void fit(std::size_t neuronCount) {
    const std::size_t words = (neuronCount + 63) / 64;
    if (bits_.size() < words) bits_.resize(words);
  }
  bool contains(NeuronId id) const { return (bits_[word(id)] & bit(id)) != 0; }
  void insert(NeuronId id) { bits_[word(id)] |= bit(id); }
  void erase(NeuronId id) { bits_[word(id)] &= ~bit(id); }

 private:
  static std::size_t word(NeuronId id) { return static_cast<std::size_t>(id) >> 6; }
  static std::uint64_t bit(NeuronId id) { return std::uint64_t{1} << (id & 63); }
  std::vector<std::uint64_t> bits_;
};

// The queue and seen set of a link search. They outlive the search so that
// their storage is allocated once, and every id marked seen stays in the
// queue's storage: the next search clears exactly those bits instead of a
// table's worth.
class SearchFrontier {
 public:
  void restart(const Memory& memory, NeuronId topic) {
    for (NeuronId id : queue_) seen_.erase(id);
    queue_.clear();
    head_ = 0;
    seen_.fit(memory.neurons.size());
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

SearchFrontier& searchFrontier() {
  static SearchFrontier frontier;
  return frontier;
}

NeuronId tokenOf(const Memory& memory, NeuronId id) {
  const Neuron& neuron = memory.at(id);
  return neuron.order > 1 ? neuron.lastWord : id;
}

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
Passage tracedPassage(Memory& memory, NeuronId topic, NeuronId target, NeuronId match) {
  memory.setSearchParent(target, match);
  return tracePath(memory, topic, target);
}

GeneratedText unknownWords(const char16_t* status) { return {status, {}, true}; }

GeneratedText walkFromRandomWord(const Memory& memory, std::int32_t length, bool adventurous) {
  GeneratedText result{kNoTopicStatus, {}};
  if (memory.vocabulary.empty()) return result;
  const std::u16string& token = memory.vocabulary[uniformIndex(topicEngine, memory.vocabulary.size())];
  const NeuronId start = memory.findWord(token);
  if (start != kNoNeuron) result.text = decodeTokens(memory, walkFrom(memory, start, length, adventurous));
  return result;
}

GeneratedText walkFromTopic(const Memory& memory, const std::u16string& topic, std::int32_t length,
                            bool adventurous) {
  const NeuronId start = memory.findWord(topic);
  if (start == kNoNeuron) return unknownWords(kUnknownTopicStatus);
  return {u"Topic Word: " + topic, decodeTokens(memory, walkFrom(memory, start, length, adventurous))};
}

// Fisher-Yates from the front with rand(), so that the order of passages
// follows the C library generator.
std::vector<std::size_t> shuffledOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t j = static_cast<std::size_t>(std::rand()) % (i + 1);
    if (j != i) std::swap(order[i], order[j]);
  }
  return order;
}

std::u16string joinInRandomOrder(const Memory& memory, const std::vector<Passage>& passages) {
  std::u16string text;
  for (std::size_t index : shuffledOrder(passages.size())) {
    text += kPassageSeparator;
    text += decodeTokens(memory, passages[index]);
  }
  return text;
}

GeneratedText linkTopicToTarget(Memory& memory, const std::u16string& topic, const std::u16string& target,
                                const Settings& current) {
  const NeuronId from = memory.findWord(topic);
  const NeuronId to = memory.findWord(target);
  if (from == kNoNeuron && to == kNoNeuron) return unknownWords(kBothUnknownStatus);
  if (from == kNoNeuron) return unknownWords(kUnknownTopicStatus);
  if (to == kNoNeuron) return unknownWords(kUnknownTargetStatus);

  const std::vector<Passage> passages =
      searchLinks(memory, from, to, current.linkOrder, current.maxSearch, current.sentenceExtension);
  return {u"Topic Word: " + topic + u" ---> " + u" Target Word: " + target, joinInRandomOrder(memory, passages)};
}

}  // namespace

GeneratedText generateText(Memory& memory, const std::u16string& topic, const std::u16string& target,
                           bool adventurous) {
  const Settings current = settings;
  if (topic.empty()) return walkFromRandomWord(memory, current.length, adventurous);
  if (target.empty()) return walkFromTopic(memory, topic, current.length, adventurous);
  return linkTopicToTarget(memory, topic, target, current);
}

std::vector<Passage> searchLinks(Memory& memory, NeuronId topic, NeuronId target, std::int32_t linkOrder,
                                 std::int32_t maxSearch, std::int32_t extension, const SearchVisitor& onTaken) {
  SearchFrontier& frontier = searchFrontier();
  frontier.restart(memory, topic);
  std::vector<Passage> passages;
  std::vector<NeuronId> matches;
  for (std::int64_t step = 1; step != maxSearch; ++step) {
    const NeuronId v = frontier.take();
    if (onTaken) onTaken(v);
    if (memory.at(v).lastWord == target) {
      passages.push_back(tracedPassage(memory, topic, target, v));
      matches.push_back(v);
    }
    discoverCandidates(memory, frontier, v, linkOrder);
    if (frontier.empty()) break;
  }
  // The search draws no random numbers, so the walks past the matches can
  // all run at its end, overlapped, in the order they would have run.
  const std::vector<std::vector<NeuronId>> continuations = walkEachFrom(memory, matches, extension);
  for (std::size_t k = 0; k < passages.size(); ++k)
    passages[k].insert(passages[k].end(), continuations[k].begin(), continuations[k].end());
  return passages;
}

std::vector<NeuronId> tracePath(const Memory& memory, NeuronId topic, NeuronId target) {
  std::vector<NeuronId> trail;
  NeuronId current = target;
  for (int step = 0; step < kMaxTraceSteps && current != topic; ++step) {
    const NeuronId parent = memory.at(current).searchParent;
    if (parent == kNoNeuron) break;  // not reached by this search: nothing further back
    // A step that only dropped leading tokens adds no token of its own. The
    // first step leads to the match, which carries the target token.
    if (step == 0 || memory.at(parent).suffix != current) trail.push_back(parent);
    current = parent;
  }
  std::reverse(trail.begin(), trail.end());
  std::transform(trail.begin(), trail.end(), trail.begin(), [&](NeuronId id) { return tokenOf(memory, id); });
  return trail;
}

}  // namespace corvane
