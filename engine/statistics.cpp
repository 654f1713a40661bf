/*
 * Turns the 64-bit running totals of a memory into 32-bit statistics, then into panel figures and
 * display texts. Control runs in layers: the texts are made from the panel figures, these from the
 * statistics, and the averages from the totals and the neuron count. Counts and sums that outgrow
 * 32 bits wrap, while the average of connections saturates. Counting the totals afresh from the
 * table is a separate path that the others don't call.
 */
#include "engine/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// The stored statistics are 32-bit; larger values wrap as two's complement.
std::int32_t wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The negated comparison also catches NaN, which gives the minimum. Both limits are tested before
// the cast because casting a double outside the range of the integer is undefined.
std::int32_t toInt32Saturated(double value) {
  if (!(value > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::u16string decimal(std::int64_t value) {
  std::string ascii = std::to_string(value);
  return {ascii.begin(), ascii.end()};
}

// A 32-bit argument would convert equally well to either overload, so callers widen it with
// std::int64_t{} to pick one.
std::u16string decimal(std::uint64_t value) {
  std::string ascii = std::to_string(value);
  return {ascii.begin(), ascii.end()};
}

struct Averages {
  std::int32_t connection = 0, order = 0, activation = 0;
};

// No neurons gives all zeros and avoids a division by zero. Order and activation drop the
// fraction, but connections round up: with 3 neurons, 4 links and an order sum of 8, connections
// are (4 + 6) / 3, so 4, and the order is 2.
Averages averagesOf(const StatisticTotals& totals, std::int32_t neuronCount) {
  if (neuronCount == 0) return {};
  Averages avg;
  avg.order = wrap32(totals.orderSum / neuronCount);
  avg.activation = wrap32(totals.activationSum / neuronCount);
  double connections = static_cast<double>(totals.linkCount + 2 * std::int64_t{neuronCount});
  avg.connection = toInt32Saturated(std::ceil(connections / neuronCount));
  return avg;
}

}  // namespace

// Visits every entry of the table. Code that changes an order, an activation or a link count must
// adjust the running totals to match this sum.
StatisticTotals countTotals(const Memory& m) {
  StatisticTotals totals;
  for (const Neuron& neuron : m.neurons) {
    totals.orderSum += neuron.order;
    totals.activationSum += neuron.activation;
    totals.linkCount += neuron.links.count;
    totals.maxOrder = std::max(totals.maxOrder, neuron.order);
  }
  return totals;
}

Statistics Memory::statistics() const {
  Statistics s;
  s.linkCount = wrap32(totals_.linkCount);
  s.orderSum = wrap32(totals_.orderSum);
  s.activationSum = wrap32(totals_.activationSum);
  s.maxOrder = totals_.maxOrder;
  s.neuronCount = wrap32(countedNeurons());
  // Takes the 64-bit totals, not the wrapped fields above: an activation sum of 6000000000 over 3
  // neurons still averages 2000000000, though s.activationSum holds 1705032704.
  const Averages avg = averagesOf(totals_, s.neuronCount);
  s.avgConnection = avg.connection;
  s.avgOrder = avg.order;
  s.avgActivation = avg.activation;
  return s;
}

PanelFigures panelFigures(const Memory& m) {
  const Statistics s = m.statistics();
  const auto tableSize = static_cast<std::int64_t>(m.neurons.size());
  const auto excluded = static_cast<std::int64_t>(m.excludedIds.size());
  // Computed in 64 bits and rounded down: 100000 entries, none excluded, and 200000 links give
  // 900000 * 8 / 1000000, so 7.
  const std::int64_t megabytes = (7 * tableSize + excluded + m.totals().linkCount) * 8 / 1000000;
  return {.statistics = s,
          .connections = m.totals().linkCount + 2 * std::int64_t{s.neuronCount},
          .megabytesOnRam = wrap32(megabytes)};
}

MemoryInfoMap memoryInfo(const Memory& memory) {
  const PanelFigures figures = panelFigures(memory);
  const Statistics& s = figures.statistics;
  // The map orders its entries by key text, so a listing in panel order has to go through
  // kInfoKeys.
  return {{info_key::kModelName, memory.name()},
          {info_key::kNeurons, decimal(std::int64_t{s.neuronCount})},
          {info_key::kConnections, decimal(figures.connections)},
          {info_key::kAverageConnections, decimal(std::int64_t{s.avgConnection})},
          {info_key::kAverageActivation, decimal(std::int64_t{s.avgActivation})},
          {info_key::kAverageOrder, decimal(std::int64_t{s.avgOrder})},
          {info_key::kMaxOrder, decimal(std::int64_t{s.maxOrder})},
          {info_key::kMegabytesOnRam, decimal(std::int64_t{figures.megabytesOnRam}) + u" MB"},
          {info_key::kCorpusTokens, decimal(std::uint64_t{memory.corpus().size()})}};
}

}  // namespace corvane
