#include "engine/walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "engine/memory.h"

namespace corvane {

namespace {

// ClassicRand's wider range is folded into the coin's, so that heads still
// come up on 3277 of 32768 values.
bool adventurousCoin(ClassicRand& classic) {
  static_assert((ClassicRand::kMax + 1ull) % kCoinSides == 0);
  return coinShowsHeads(classic.next() % kCoinSides);
}

bool hasLinks(const Memory& memory, NeuronId id) { return memory.at(id).links.count != 0; }


// Room for what a walk of `steps` steps emits, up to a sane bound.
template <typename T>
void reserveForWalk(std::vector<T>& emitted, std::int32_t steps) {
  emitted.reserve(static_cast<std::size_t>(std::clamp(steps, 0, 1024)) + 1);
}

NeuronId pickContinuation(const Memory& memory, RandomEngine& engine, NeuronId context) {
  std::span<const NeuronId> links = memory.linksOf(context);
  return links[uniformIndex(engine, links.size())];
}

// The order of the context whose link led to `chosen`: links lead to
// neurons one token longer than their owner.
std::int32_t orderOfChoice(const Neuron& chosen) { return chosen.order - 1; }

// The last kRecentTokens tokens written.
class RecentTokens {
 public:
  explicit RecentTokens(std::span<const NeuronId> before) {
    for (NeuronId token : before.last(std::min(before.size(), kRecentTokens))) push(token);
  }
  void push(NeuronId token) { ring_[written_++ % kRecentTokens] = token; }
  bool contains(NeuronId token) const {
    bool found = false;  // no early exit: the loop vectorises
    for (std::size_t k = 0; k < held(); ++k) found |= ring_[k] == token;
    return found;
  }
  template <typename Visit>
  void forEachDistinct(Visit&& visit) const {
    for (std::size_t k = 0; k < held(); ++k)
      if (std::find(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(k), ring_[k]) ==
          ring_.begin() + static_cast<std::ptrdiff_t>(k))
        visit(ring_[k]);
  }

 private:
  std::size_t held() const { return std::min(written_, kRecentTokens); }
  std::array<NeuronId, kRecentTokens> ring_{};
  std::size_t written_ = 0;
};

// The continuations of `context` whose tokens are recent. A short list is
// read through its lastWords; a long one is asked for each recent token.
void findRecentContinuations(const Memory& memory, NeuronId context, const RecentTokens& recent,
                             std::vector<NeuronId>& found) {
  found.clear();
  const std::span<const NeuronId> links = memory.linksOf(context);
  if (links.size() <= kRecentTokens) {
    const std::span<const NeuronId> lastWords = memory.linkLastWordsOf(context);
    for (std::size_t k = 0; k < links.size(); ++k)
      if (recent.contains(lastWords[k])) found.push_back(links[k]);
  } else {
    recent.forEachDistinct([&](NeuronId token) {
      if (const NeuronId child = memory.findContinuation(context, token); child != kNoNeuron) found.push_back(child);
    });
  }
}

// The continuations wide attention favours at `context`: each counts
// kRecentWeight - 1 times more than its one share among all the links.
// None where none or all of them are recent, so that the pick stays the
// plain one.
void favouredContinuations(const Memory& memory, NeuronId context, const RecentTokens& recent,
                           std::vector<NeuronId>& favoured) {
  favoured.clear();
  const std::size_t links = memory.at(context).links.count;
  if (links < 2) return;
  findRecentContinuations(memory, context, recent, favoured);
  if (favoured.size() == links) favoured.clear();
}

// One draw over the links and, kRecentWeight - 1 times more, the favoured
// ones among them.
NeuronId pickWithWideAttention(const Memory& memory, RandomEngine& engine, NeuronId context,
                               const RecentTokens& recent, std::vector<NeuronId>& favoured) {
  favouredContinuations(memory, context, recent, favoured);
  if (favoured.empty()) return pickContinuation(memory, engine, context);
  const std::span<const NeuronId> links = memory.linksOf(context);
  const std::size_t draw = uniformIndex(engine, links.size() + (kRecentWeight - 1) * favoured.size());
  return draw < links.size() ? links[draw] : favoured[(draw - links.size()) / (kRecentWeight - 1)];
}

// The numbers the walk engine hands out next, kept so that a walk can read them
// from any position: walks run ahead of the ones before them start where
// those are expected to end.
class DrawTape {
 public:
  explicit DrawTape(const std::mt19937& engine) : source_(engine) {}
  std::mt19937::result_type at(std::size_t position) {
    while (position >= values_.size()) values_.push_back(static_cast<std::uint32_t>(source_()));
    return values_[position];
  }

 private:
  std::mt19937 source_;
  std::vector<std::uint32_t> values_;  // the engine's numbers are 32 bits wide
};

// A tape read from a position on, as an engine of the same range.
class TapeReader {
 public:
  using result_type = std::mt19937::result_type;
  TapeReader(DrawTape& tape, std::size_t position) : tape_(tape), position_(position) {}
  static constexpr result_type min() { return std::mt19937::min(); }
  static constexpr result_type max() { return std::mt19937::max(); }
  result_type operator()() { return tape_.at(position_++); }
  std::size_t position() const { return position_; }

 private:
  DrawTape& tape_;
  std::size_t position_;
};

// One walk of a group run in lockstep, as walkFrom(start, steps, false)
// does it. Each advance() does one stage and starts loading what the next
// stage of this walk reads, so that the other walks' stages run while it
// arrives:
// - at a neuron (its record loaded): emit its token, back off, draw, and
//   start loading the chosen link;
// - at the chosen link (loaded): move along it and start loading the record.
class LockstepWalk {
 public:
  LockstepWalk(const Memory& m, NeuronId start, std::int32_t steps, std::size_t tapeStart,
               std::vector<NeuronId>& emitted, TokenOrders* orders)
      : memory_(&m),
        emitted_(&emitted),
        orders_(orders),
        current_(start),
        stepsLeft_(steps),
        tapeStart_(tapeStart),
        tapeEnd_(tapeStart) {
    emitted.clear();
    reserveForWalk(emitted, steps);
    if (orders) orders->clear();
    __builtin_prefetch(&m.at(start));
  }

  bool done() const { return done_; }
  // Where on the tape this walk's draws start and end.
  std::size_t tapeStart() const { return tapeStart_; }
  std::size_t tapeEnd() const { return tapeEnd_; }

  void advance(DrawTape& tape) {
    if (chosen_)
      followChosenLink();
    else
      leaveNeuron(tape);
  }

 private:
  void leaveNeuron(DrawTape& tape) {
    const Memory& memory = *memory_;
    const Neuron& reached = memory.at(current_);
    if (!started_) {
      started_ = true;
      if (reached.order == 1) emit(current_, 0);
    } else {
      emit(reached.lastWord, orderOfChoice(reached));
    }
    const NeuronId context = stepsLeft_ > 0 ? walkBackOff(memory, current_) : kNoNeuron;
    if (context == kNoNeuron || !hasLinks(memory, context)) {
      done_ = true;
      return;
    }
    const std::span<const NeuronId> links = memory.linksOf(context);
    TapeReader reader(tape, tapeEnd_);
    chosen_ = links.data() + uniformIndexFrom(reader, links.size());
    tapeEnd_ = reader.position();
    __builtin_prefetch(chosen_);
  }

  void emit(NeuronId token, std::int32_t order) {
    emitted_->push_back(token);
    if (orders_) orders_->push_back(order);
  }

  void followChosenLink() {
    current_ = *chosen_;
    chosen_ = nullptr;
    --stepsLeft_;
    __builtin_prefetch(&memory_->at(current_));
  }

  const Memory* memory_;
  std::vector<NeuronId>* emitted_;
  TokenOrders* orders_;
  NeuronId current_;
  std::int32_t stepsLeft_;
  std::size_t tapeStart_;
  std::size_t tapeEnd_;
  const NeuronId* chosen_ = nullptr;
  bool started_ = false;
  bool done_ = false;
};

void runInLockstep(std::span<LockstepWalk> walks, DrawTape& tape) {
  for (bool running = true; running;) {
    running = false;
    for (LockstepWalk& walk : walks) {
      if (walk.done()) continue;
      walk.advance(tape);
      running = true;
    }
  }
}

}  // namespace

// A context without continuations falls back to shorter endings until one
// has some, or the chain ends.
NeuronId walkBackOff(const Memory& memory, NeuronId id) {
  while (!hasLinks(memory, id) && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

// Leaves contexts that allow only one continuation, so that long memorised
// runs branch.
NeuronId adventurousBackOff(const Memory& memory, NeuronId id) {
  while (memory.at(id).links.count == 1 && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

// A favoured continuation's extra shares go to the first place it holds in
// the list: a neuron listed twice is one continuation to the draw.
ContinuationWeights wideAttentionWeights(const Memory& memory, NeuronId context, std::span<const NeuronId> written) {
  const std::span<const NeuronId> links = memory.linksOf(context);
  ContinuationWeights result{std::vector<std::size_t>(links.size(), 1), links.size()};
  std::vector<NeuronId> favoured;
  favouredContinuations(memory, context, RecentTokens(written), favoured);
  if (favoured.empty()) return result;
  std::sort(favoured.begin(), favoured.end());
  for (std::size_t k = 0; k < links.size() && !favoured.empty(); ++k) {
    const auto [first, last] = std::equal_range(favoured.begin(), favoured.end(), links[k]);
    const auto shares = static_cast<std::size_t>(last - first);
    result.weights[k] += (kRecentWeight - 1) * shares;
    result.total += (kRecentWeight - 1) * shares;
    favoured.erase(first, last);
  }
  return result;
}

std::vector<NeuronId> walkFrom(const Memory& memory, RandomSources& random, NeuronId start, std::int32_t steps,
                               const WalkOptions& options) {
  std::vector<NeuronId> emitted;
  reserveForWalk(emitted, steps);
  TokenOrders* orders = options.orders;
  if (orders) {
    orders->clear();
    reserveForWalk(*orders, steps);
  }
  std::optional<RecentTokens> recent;
  std::vector<NeuronId> favoured;
  if (options.wideAttention) recent.emplace(options.before);
  if (memory.at(start).order == 1) {
    emitted.push_back(start);
    if (orders) orders->push_back(0);
    if (recent) recent->push(start);
  }

  NeuronId current = start;
  for (std::int32_t step = 0; step < steps; ++step) {
    current = walkBackOff(memory, current);
    if (!hasLinks(memory, current)) break;
    if (options.adventurous && adventurousCoin(random.classic)) {
      current = adventurousBackOff(memory, current);
      if (!hasLinks(memory, current)) break;
    }
    current = recent ? pickWithWideAttention(memory, random.walk, current, *recent, favoured)
                     : pickContinuation(memory, random.walk, current);
    const Neuron& chosen = memory.at(current);
    emitted.push_back(chosen.lastWord);
    if (orders) orders->push_back(orderOfChoice(chosen));
    if (recent) recent->push(chosen.lastWord);
  }
  return emitted;
}

// Walks run in groups, each after the first started where the one before is
// expected to end: one draw per step. A walk that ended early, or drew more
// than once in a step, shows when the group is settled in order; the walks
// after it run again from where it really ended, in smaller groups for a
// while, so that a model full of dead ends costs little more than walking
// one by one.
std::vector<std::vector<NeuronId>> walkEachFrom(const Memory& memory, RandomEngine& walkEngine,
                                                std::span<const NeuronId> starts, std::int32_t steps,
                                                std::vector<TokenOrders>* orders) {
  constexpr std::size_t kLargestGroup = 16;
  std::vector<std::vector<NeuronId>> walks(starts.size());
  if (orders) orders->assign(starts.size(), {});
  std::mt19937& engine = walkEngine.get();
  DrawTape tape(engine);
  const auto drawsExpected = static_cast<std::size_t>(std::max(steps, 0));
  std::vector<LockstepWalk> group;
  std::size_t settled = 0, tapePosition = 0, groupSize = kLargestGroup;
  while (settled < starts.size()) {
    const std::size_t size = std::min(groupSize, starts.size() - settled);
    group.clear();
    for (std::size_t k = 0; k < size; ++k)
      group.emplace_back(memory, starts[settled + k], steps, tapePosition + k * drawsExpected, walks[settled + k],
                         orders ? &(*orders)[settled + k] : nullptr);
    runInLockstep(group, tape);
    std::size_t kept = 0;
    for (; kept < size && group[kept].tapeStart() == tapePosition; ++kept) tapePosition = group[kept].tapeEnd();
    settled += kept;
    groupSize = kept == size ? std::min(2 * groupSize, kLargestGroup) : 1;
  }
  engine.discard(tapePosition);
  return walks;
}

std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids) {
  std::u16string text;
  for (NeuronId id : ids) {
    if (const std::u16string* token = m.tokenOf(id)) text += *token;
  }
  return text;
}

}  // namespace corvane
