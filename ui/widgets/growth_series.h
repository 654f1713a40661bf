// The memory's growth as the window's chart shows it: the figures after
// each trained batch against the tokens trained so far.
//
// The series belongs to the memory in the window: it starts empty for a new
// (or cleared) memory, and a loaded memory starts it with one point of its
// loaded figures at 0 tokens, since the file does not tell how many tokens
// made it. Plain data: the training worker builds points, the window keeps
// the series, and neither needs the toolkit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/memory.h"
#include "engine/training_run.h"

namespace corvane::ui {

struct GrowthPoint {
  std::int64_t tokens = 0;  // trained into this memory since it was started or loaded
  std::int64_t neurons = 0;
  std::int64_t links = 0;
  double avgOrder = 0;
  bool operator==(const GrowthPoint&) const = default;
};

// The figures of `m` as they stand, at `tokens` tokens trained.
GrowthPoint growthPointOf(const Memory& m, std::int64_t tokens);
// The figures a training run reports after a batch; `tokensBefore` were
// trained into the memory before the run.
GrowthPoint growthPointOf(const TrainingProgress& progress, std::int64_t tokensBefore);

class GrowthSeries {
 public:
  void clear();
  void append(const std::vector<GrowthPoint>& points);
  const std::vector<GrowthPoint>& points() const { return points_; }
  bool empty() const { return points_.empty(); }
  // Where the next run's tokens start: the last point's count, or 0.
  std::int64_t tokensTrained() const { return points_.empty() ? 0 : points_.back().tokens; }
  // The largest value of each figure over the series (the average order
  // can fall, the counts cannot).
  const GrowthPoint& peak() const { return peak_; }

 private:
  std::vector<GrowthPoint> points_;
  GrowthPoint peak_;
};

}  // namespace corvane::ui
