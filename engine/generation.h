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
// a link search reaches. Draws from `topicEngine`, `walkEngine` and rand().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/neuron_id.h"
#include "engine/random.h"

namespace corvane {

class Memory;
extern RandomEngine topicEngine;

struct GeneratedText {
  std::u16string status;
  std::u16string text;
  bool unknownWord = false;  // a word was not found; the text is empty
};

// Reads `length`, `linkOrder`, `maxSearch` and `sentenceExtension` from the
// current settings. The text is empty when a word is unknown or a link
// search finds nothing; the status line says which.
GeneratedText generateText(Memory& m, const std::u16string& topic, const std::u16string& target,
                           bool adventurous);

// Word neurons: the stretch traced from the topic to the target, then the
// continuation from the neuron where the target was found.
using Passage = std::vector<NeuronId>;

// Called with each neuron the search takes from its queue, in order.
using SearchVisitor = std::function<void(NeuronId)>;

// Breadth-first from `topic` through links (and through suffixes whose chain
// holds at least `linkOrder` neurons); every neuron ending in `target` gives
// one passage with a continuation of `extension` steps. Takes at most
// maxSearch - 1 neurons from the queue; with maxSearch <= 0 it runs until the
// queue is empty.
std::vector<Passage> searchLinks(Memory& m, NeuronId topic, NeuronId target, std::int32_t linkOrder,
                                 std::int32_t maxSearch, std::int32_t extension, const SearchVisitor& onTaken = {});

// The word neurons from `topic` to `target` along the searchParent fields,
// right after the target's searchParent was set to the matching neuron. The
// matching neuron is always kept, so the trail ends with the target token.
std::vector<NeuronId> tracePath(const Memory& m, NeuronId topic, NeuronId target);

}  // namespace corvane
