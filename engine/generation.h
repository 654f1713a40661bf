// Text generation: the engine call behind the Generate command.
//
// generateText() has three modes: without a topic it walks from a random
// vocabulary token; with a topic alone it walks from the topic; with a topic
// and a target it searches the neuron tree breadth-first for contexts that
// lead from the topic to the target and joins one passage per match, in
// random order.
//
// Runs on the generating thread only, never during a training run. The only
// thing it changes in the Memory is the `searchParent` field of the neurons
// a link search reaches. Draws from the RandomSources it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <optional>

#include "engine/corpus_index.h"
#include "engine/neuron_id.h"
#include "engine/random.h"
#include "engine/walk.h"

namespace corvane {

class Memory;
struct Settings;
// One passage of a generated text: a walk, or a linked passage with its
// continuation.
struct GeneratedPassage {
  std::vector<NeuronId> words;
  TokenOrders orders;               // beside each word, when asked for (see WalkOptions)
  std::optional<CopyFigures> copy;  // when a corpus was given
};

// What generateText() did, for the front ends to word.
enum class GenerationMode {
  RandomWalk,  // no topic: a walk from a random vocabulary token
  TopicWalk,   // a walk from the topic
  Linking,     // passages from the topic to the target
};
// Which of the words asked for the memory does not know.
enum class UnknownWords { None, Topic, Target, Both };

struct GeneratedText {
  GenerationMode mode = GenerationMode::RandomWalk;
  UnknownWords unknown = UnknownWords::None;  // any but None: the text is empty
  std::u16string text;
  // The passages the text is made of, in its order.
  std::vector<GeneratedPassage> passages;
  // No passage kept within settings.maxCopiedRun: every walk drawn, or every
  // linked passage found, copied a longer run. The text is empty.
  bool copyLimitUnmet = false;
  // Walks drawn (up to kCopyTries with a limit, else 1), or linked passages
  // found, and the shortest longest copied run among those left out.
  std::size_t drawn = 0;
  std::size_t shortestRefusedRun = 0;

  bool unknownWord() const { return unknown != UnknownWords::None; }
};

// With a limit on copied runs, a walk that copies a longer run is drawn
// again (the topic too, when it was drawn), up to this many walks in all.
inline constexpr int kCopyTries = 20;

// The share of copied tokens (CopyFigures::copiedShare) counts runs of at
// least this many tokens, about eight words.
inline constexpr std::size_t kCopiedShareRun = 16;

struct GenerationOptions {
  bool adventurous = false;
  bool orders = false;  // fill GeneratedPassage::orders
  // The corpus to measure each passage against; with one, the limit
  // Settings::maxCopiedRun applies.
  const CorpusIndex* corpus = nullptr;
};

// Reads `length`, `linkOrder`, `maxSearch`, `sentenceExtension`,
// `wideAttention` and `maxCopiedRun` from `settings`. The text is
// empty when a word is unknown, a link search finds nothing or no passage
// meets the limit on copied runs; `unknown` and `copyLimitUnmet` tell
// which. Without wide attention, a corpus or a limit, the same seeds write the
// same text as before any of them existed.
GeneratedText generateText(Memory& m, RandomSources& random, const Settings& settings, const std::u16string& topic,
                           const std::u16string& target, const GenerationOptions& options);
inline GeneratedText generateText(Memory& m, RandomSources& random, const Settings& settings,
                                  const std::u16string& topic, const std::u16string& target, bool adventurous) {
  return generateText(m, random, settings, topic, target, GenerationOptions{.adventurous = adventurous});
}

// Word neurons: the stretch traced from the topic to the target, then the
// continuation from the neuron where the target was found.
using Passage = std::vector<NeuronId>;

struct LinkSearch {
  std::int32_t linkOrder = 2;
  std::int32_t maxSearch = 100000;
  std::int32_t extension = 20;
  bool wideAttention = false;  // in the continuations, the passage's own tokens being the recent ones
  bool orders = false;
};

// Called with each neuron the search takes from its queue, in order.
using SearchVisitor = std::function<void(NeuronId)>;

// Breadth-first from `topic` through links (and through suffixes whose chain
// holds at least `linkOrder` neurons); every neuron ending in `target` gives
// one passage with a continuation of `extension` steps. Takes at most
// maxSearch - 1 neurons from the queue; with maxSearch <= 0 it runs until the
// queue is empty.
std::vector<Passage> searchLinks(Memory& m, RandomSources& random, NeuronId topic, NeuronId target,
                                 std::int32_t linkOrder, std::int32_t maxSearch, std::int32_t extension,
                                 const SearchVisitor& onTaken = {});
// The same search, with the orders of the passages' tokens when asked for.
std::vector<GeneratedPassage> searchLinkedPassages(Memory& m, RandomSources& random, NeuronId topic,
                                                   NeuronId target, const LinkSearch& search,
                                                   const SearchVisitor& onTaken = {});

// The word neurons from `topic` to `target` along the searchParent fields,
// right after the target's searchParent was set to the matching neuron. The
// matching neuron is always kept, so the trail ends with the target token.
// `orders`, when set, receives each token's order: that of the neuron whose
// link brought the token into the search, where later steps only dropped
// leading tokens; 0 for the topic.
std::vector<NeuronId> tracePath(const Memory& m, NeuronId topic, NeuronId target, TokenOrders* orders = nullptr);

}  // namespace corvane
