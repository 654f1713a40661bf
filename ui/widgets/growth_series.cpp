/*
 * Builds chart points from engine figures and collects them in a series. Both growthPointOf()
 * overloads go through pointOf(), so a loaded memory and a running one are measured alike.
 * append() raises the peak figure by figure, so the peak may combine values from different points,
 * and clear() resets it together with the points.
 */
#include "ui/widgets/growth_series.h"

#include <algorithm>

namespace corvane::ui {

namespace {

GrowthPoint pointOf(const StatisticTotals& totals, std::int64_t neurons, std::int64_t tokens) {
  // Without neurons the average is 0, which avoids a division by zero.
  return {.tokens = tokens,
          .neurons = neurons,
          .links = totals.linkCount,
          .avgOrder = neurons > 0 ? static_cast<double>(totals.orderSum) / static_cast<double>(neurons) : 0.0};
}

}  // namespace

GrowthPoint growthPointOf(const Memory& m, std::int64_t tokens) {
  return pointOf(m.totals(), m.countedNeurons(), tokens);
}

GrowthPoint growthPointOf(const TrainingProgress& progress, std::int64_t tokensBefore) {
  return pointOf(progress.totals, progress.neurons, tokensBefore + static_cast<std::int64_t>(progress.tokensTrained));
}

void GrowthSeries::clear() {
  points_.clear();
  peak_ = {};
}

void GrowthSeries::append(const std::vector<GrowthPoint>& points) {
  for (const GrowthPoint& point : points) {
    points_.push_back(point);
    peak_.tokens = std::max(peak_.tokens, point.tokens);
    peak_.neurons = std::max(peak_.neurons, point.neurons);
    peak_.links = std::max(peak_.links, point.links);
    peak_.avgOrder = std::max(peak_.avgOrder, point.avgOrder);
  }
}

}  // namespace corvane::ui
