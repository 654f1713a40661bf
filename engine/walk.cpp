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

bool hasLinks(NeuronId id) { return memory.at(id).links.count != 0; }

// A context without continuations falls back to shorter endings until one
// has some, or the chain ends.
NeuronId backOff(NeuronId id) {
  while (!hasLinks(id) && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

// Leaves contexts that allow only one continuation, so that long memorised
// runs branch.
NeuronId skipSingleContinuations(NeuronId id) {
  while (memory.at(id).links.count == 1 && memory.at(id).suffix != kNoNeuron) id = memory.at(id).suffix;
  return id;
}

NeuronId pickContinuation(NeuronId context) {
  std::span<const NeuronId> links = memory.linksOf(context);
  return links[uniformIndex(walkEngine, links.size())];
}

}  // namespace

NeuronId findWord(const std::u16string& token) {
  auto found = memory.wordToId.find(token);
  return found == memory.wordToId.end() ? kNoNeuron : found->second;
}

std::vector<NeuronId> walkFrom(NeuronId start, std::int32_t steps, bool adventurous) {
  std::vector<NeuronId> emitted;
  emitted.reserve(static_cast<std::size_t>(std::clamp(steps, 0, 1024)) + 1);
  if (memory.at(start).order == 1) emitted.push_back(start);

  NeuronId current = start;
  for (std::int32_t step = 0; step < steps; ++step) {
    current = backOff(current);
    if (!hasLinks(current)) break;
    if (adventurous && adventurousCoin()) {
      current = skipSingleContinuations(current);
      if (!hasLinks(current)) break;
    }
    current = pickContinuation(current);
    emitted.push_back(memory.at(current).lastWord);
  }
  return emitted;
}

std::u16string decodeTokens(std::span<const NeuronId> ids) { return decodeTokens(memory, ids); }

std::u16string decodeTokens(const Memory& m, std::span<const NeuronId> ids) {
  std::u16string text;
  for (NeuronId id : ids) {
    auto found = m.idToWord.find(id);
    if (found != m.idToWord.end()) text += found->second;
  }
  return text;
}

}  // namespace corvane
