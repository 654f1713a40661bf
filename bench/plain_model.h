// The yardstick for training speed: the same training rules written the
// plain way, with std-library containers only. Every neuron owns a
// std::vector of links, words are found through a std::unordered_map of
// strings, and every continuation through a std::unordered_map keyed by
// (context, last word). It grows the same neurons as the engine, which the
// benchmark checks, so the two times compare like with like; the engine's
// tests use it as an independent account of what training makes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/corpus.h"
#include "engine/tokenizer.h"

namespace corvane::bench {

class PlainModel {
 public:
  explicit PlainModel(std::int32_t threshold = 0, bool limitLayers = false)
      : threshold_(threshold), branchingLinks_(limitLayers ? 1u : 0u) {}

  void train(const Corpus& corpus) {
    for (const TrainingBatch& batch : splitIntoBatches(static_cast<std::int32_t>(corpus.size()))) {
      std::vector<int> ids;
      ids.reserve(static_cast<std::size_t>(batch.end - batch.begin));
      for (std::int32_t i = batch.begin; i < batch.end; ++i) ids.push_back(wordNeuron(corpus[static_cast<std::size_t>(i)]));
      if (ids.size() < 2) continue;
      for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        if (find(ids[i], ids[i + 1]) < 0) create(ids[i], ids[i + 1], ids[i + 1]);
      walk(ids);
    }
  }

  std::size_t neuronCount() const { return neurons_.size(); }
  std::int32_t activation(int id) const { return neurons_[static_cast<std::size_t>(id)].activation; }
  int order(int id) const { return neurons_[static_cast<std::size_t>(id)].order; }
  int suffix(int id) const { return neurons_[static_cast<std::size_t>(id)].suffix; }
  void setAllActivations(std::int32_t value) {
    for (Neuron& n : neurons_) n.activation = value;
  }

 private:
  struct Neuron {
    int order = 1;
    int prefix = -1, suffix = -1, lastWord = -1;
    std::int32_t activation = 1;
    std::vector<int> links;
  };

  static std::uint64_t key(int context, int word) {
    return (std::uint64_t{static_cast<std::uint32_t>(context)} << 32) | static_cast<std::uint32_t>(word);
  }

  int wordNeuron(const std::u16string& token) {
    auto [entry, added] = words_.try_emplace(token, static_cast<int>(neurons_.size()));
    if (added) neurons_.emplace_back();
    return entry->second;
  }

  int find(int context, int word) const {
    auto found = continuations_.find(key(context, word));
    return found == continuations_.end() ? -1 : found->second;
  }

  void create(int prefix, int suffix, int lastWord) {
    const int id = static_cast<int>(neurons_.size());
    Neuron n;
    n.order = neurons_[static_cast<std::size_t>(prefix)].order + 1;
    n.prefix = prefix;
    n.suffix = suffix;
    n.lastWord = lastWord;
    neurons_.push_back(std::move(n));
    neurons_[static_cast<std::size_t>(prefix)].links.push_back(id);
    continuations_.try_emplace(key(prefix, lastWord), id);
  }

  Neuron& at(int id) { return neurons_[static_cast<std::size_t>(id)]; }

  // Activations are 32-bit and wrap.
  static void raise(std::int32_t& activation) {
    activation = static_cast<std::int32_t>(static_cast<std::uint32_t>(activation) + 1u);
  }

  void walk(const std::vector<int>& ids) {
    int context = ids[0];
    for (std::size_t i = 1; i < ids.size(); ++i) {
      const int word = ids[i];
      const int origin = context;
      bool branching = false;
      int continuation = find(context, word);
      while (continuation < 0) {
        context = at(context).suffix;
        if (context < 0) break;
        if (at(context).links.size() > branchingLinks_) branching = true;
        continuation = find(context, word);
      }
      if (continuation < 0) {
        context = word;
        continue;
      }
      const std::int32_t before = at(continuation).activation;
      for (int id = continuation; at(id).suffix >= 0; id = at(id).suffix) raise(at(id).activation);
      if (branching && before > threshold_) create(origin, continuation, word);
      context = continuation;
    }
  }

  std::int32_t threshold_;
  std::size_t branchingLinks_;
  std::vector<Neuron> neurons_;
  std::unordered_map<std::u16string, int> words_;
  std::unordered_map<std::uint64_t, int> continuations_;
};

}  // namespace corvane::bench
