// The random sources of text generation, and how to make them repeatable.
//
// Generation draws from two Mersenne twisters, `walkEngine` (walk.h) and
// `topicEngine` (generation.h), and from the C library's rand(). Left alone,
// each twister seeds itself from std::random_device on its first draw and
// rand() is never seeded, so every run writes different text: the desktop
// program wants that. The command-line tool and the tests call
// seedRandomSources() first to get the same text run after run.
//
// Like the rest of the engine, these are globals without locks: only the
// thread that generates may draw or seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

namespace corvane {

// An mt19937 that is created on its first use, seeded then from the
// platform's random device unless seed() came first.
class RandomEngine {
 public:
  std::mt19937& get() {
    if (!engine_) engine_.emplace(std::random_device{}());
    return *engine_;
  }
  void seed(std::uint32_t value) { engine_.emplace(value); }

 private:
  std::optional<std::mt19937> engine_;
};

// A uniform index in [0, count - 1]; `count` must be at least 1. Any source
// that hands out the same numbers as the engine gives the same index.
template <typename Source>
std::size_t uniformIndexFrom(Source& source, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>{0, count - 1}(source);
}
inline std::size_t uniformIndex(RandomEngine& engine, std::size_t count) {
  return uniformIndexFrom(engine.get(), count);
}

// Seeds walkEngine, topicEngine and rand() from one value.
void seedRandomSources(std::uint32_t seed);

}  // namespace corvane
