#include "engine/walk.h"

#include <algorithm>
#include <cstdlib>

#include "engine/memory.h"

namespace corvane {

RandomEngine walkEngine;

namespace {

// The behaviour was tuned with a rand() of 0..32767; a wider RAND_MAX
// (glibc's is 2^31 - 1) is folded into that range so that heads still come
// up on 3277 of 32768 values, about one step in ten.
bool adventurousCoin() {
  static_assert(RAND_MAX >= 32767 && (RAND_MAX + 1ull) % 32768 == 0);
  const int r = std::rand() % 32768;
  return r / 32767.0 > 0.9;
}

bool hasLinks(const Memory& memory, NeuronId id) { return memory.at(id).links.count != 0; }

// A context without continuations falls back to shorter endings until one
// has some, or the chain ends.
NeuronId backOff(const Memory& memory, NeuronId id) {
  while (!hasLinks(memory, id) && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

// Leaves contexts that allow only one continuation, so that long memorised
// runs branch.
NeuronId skipSingleContinuations(const Memory& memory, NeuronId id) {
  while (memory.at(id).links.count == 1 && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

// Room for what a walk of `steps` steps emits, up to a sane bound.
void reserveForWalk(std::vector<NeuronId>& emitted, std::int32_t steps) {
  emitted.reserve(static_cast<std::size_t>(std::clamp(steps, 0, 1024)) + 1);
}

NeuronId pickContinuation(const Memory& memory, NeuronId context) {
  std::span<const NeuronId> links = memory.linksOf(context);
  return links[uniformIndex(walkEngine, links.size())];
}

// The numbers walkEngine hands out next, kept so that a walk can read them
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
               std::vector<NeuronId>& emitted)
      : memory_(&m),
        emitted_(&emitted),
        current_(start),
        stepsLeft_(steps),
        tapeStart_(tapeStart),
        tapeEnd_(tapeStart) {
    emitted.clear();
    reserveForWalk(emitted, steps);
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
      if (reached.order == 1) emitted_->push_back(current_);
    } else {
      emitted_->push_back(reached.lastWord);
    }
    const NeuronId context = stepsLeft_ > 0 ? backOff(memory, current_) : kNoNeuron;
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

  void followChosenLink() {
    current_ = *chosen_;
    chosen_ = nullptr;
    --stepsLeft_;
    __builtin_prefetch(&memory_->at(current_));
  }

  const Memory* memory_;
  std::vector<NeuronId>* emitted_;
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

std::vector<NeuronId> walkFrom(const Memory& memory, NeuronId start, std::int32_t steps, bool adventurous) {
  std::vector<NeuronId> emitted;
  reserveForWalk(emitted, steps);
  if (memory.at(start).order == 1) emitted.push_back(start);

  NeuronId current = start;
  for (std::int32_t step = 0; step < steps; ++step) {
    current = backOff(memory, current);
    if (!hasLinks(memory, current)) break;
    if (adventurous && adventurousCoin()) {
      current = skipSingleContinuations(memory, current);
      if (!hasLinks(memory, current)) break;
    }
    current = pickContinuation(memory, current);
    emitted.push_back(memory.at(current).lastWord);
  }
  return emitted;
}

// Walks run in groups, each after the first started where the one before is
// expected to end: one draw per step. A walk that ended early, or drew more
// than once in a step, shows when the group is settled in order; the walks
// after it run again from where it really ended, in smaller groups for a
// while, so that a model full of dead ends costs little more than walking
// one by one.
std::vector<std::vector<NeuronId>> walkEachFrom(const Memory& memory, std::span<const NeuronId> starts,
                                                std::int32_t steps) {
  constexpr std::size_t kLargestGroup = 16;
  std::vector<std::vector<NeuronId>> walks(starts.size());
  std::mt19937& engine = walkEngine.get();
  DrawTape tape(engine);
  const auto drawsExpected = static_cast<std::size_t>(std::max(steps, 0));
  std::vector<LockstepWalk> group;
  std::size_t settled = 0, tapePosition = 0, groupSize = kLargestGroup;
  while (settled < starts.size()) {
    const std::size_t size = std::min(groupSize, starts.size() - settled);
    group.clear();
    for (std::size_t k = 0; k < size; ++k)
      group.emplace_back(memory, starts[settled + k], steps, tapePosition + k * drawsExpected, walks[settled + k]);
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
