/*
 * Measures a memory as one growth point and collects such points in order, with running maxima
 * beside them.
 */
#include "ui/growth_series.h"

#include <algorithm>

namespace corvane::ui {

// Excluded neurons are not counted: 10 neurons, 2 of them excluded, and an order sum of 20 give 8
// and an average of 2.5.
GrowthPoint growthPointOf(const Memory& m, std::int64_t tokens) {
  const auto neurons = static_cast<std::int64_t>(m.neurons.size()) - static_cast<std::int64_t>(m.excludedIds.size());
  return {.tokens = tokens,
          .neurons = neurons,
          .links = m.totals().linkCount,
          .avgOrder = neurons > 0 ? static_cast<double>(m.totals().orderSum) / static_cast<double>(neurons) : 0.0};
}

void GrowthSeries::clear() {
  points_.clear();
  peak_ = {};
}

void GrowthSeries::append(const std::vector<GrowthPoint>& points) {
  for (const GrowthPoint& point : points) {
    points_.push_back(point);
    // Each measure peaks on its own, so peak_ may equal no single point.
    peak_.tokens = std::max(peak_.tokens, point.tokens);
    peak_.neurons = std::max(peak_.neurons, point.neurons);
    peak_.links = std::max(peak_.links, point.links);
    peak_.avgOrder = std::max(peak_.avgOrder, point.avgOrder);
  }
}

}  // namespace corvane::ui
