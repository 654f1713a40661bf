// The random sources of text generation, and how to make them repeatable.
//
// Generation draws from a RandomSources its caller owns: two Mersenne
// twisters, one for the walks and one for the topic, and the C library's
// rand() as glibc computes it. Left unseeded, each twister seeds itself from
// std::random_device on its first draw and the classic generator starts from
// seed 1, so every run writes different text: the desktop program wants that.
// The command-line tool and the tests seed them to get the same text run
// after run.
//
// No locks: only the thread that owns a RandomSources may draw or seed.
#pragma once

#include <cassert>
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
  assert(count >= 1);
  return std::uniform_int_distribution<std::size_t>{0, count - 1}(source);
}
inline std::size_t uniformIndex(RandomEngine& engine, std::size_t count) {
  return uniformIndexFrom(engine.get(), count);
}

// glibc's rand(): the additive feedback generator of its default state
// (r[i] = r[i-3] + r[i-31], each output r[i] >> 1, in 0..2^31-1). Other C
// libraries compute rand() otherwise; this one keeps seeded text the same
// on every platform.
class ClassicRand {
 public:
  static constexpr int kMax = 0x7FFFFFFF;
  explicit ClassicRand(std::uint32_t value = 1) { seed(value); }
  void seed(std::uint32_t value);
  int next() {
    const std::uint32_t value = state_[front_] += state_[rear_];
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return static_cast<int>(value >> 1);
  }

 private:
  static constexpr int kDegree = 31;
  std::uint32_t state_[kDegree] = {};
  int front_ = 3;
  int rear_ = 0;
};

// Every source generation draws from.
struct RandomSources {
  RandomSources() = default;
  explicit RandomSources(std::uint32_t value) { seed(value); }
  // Seeds all three from one value.
  void seed(std::uint32_t value);

  RandomEngine walk;
  RandomEngine topic;
  ClassicRand classic;
};

}  // namespace corvane
