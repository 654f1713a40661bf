/*
 * Picks a round step for the wanted number of intervals, extends the axis to the first step that
 * covers the largest value, and shortens tick values to label text.
 */
#include "ui/widgets/chart_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane::ui {

namespace {

// Below this share of a step, a quotient is taken as whole: 0.6 / 0.2 is
// 3.0000000000000004 in doubles.
constexpr double kRoundingSlack = 1e-9;

// Tries 1, 2 and 5 times the power of ten at or below `rawStep`: 1825 gives 2000, while 7000
// passes 5000 and gives 10000. `rawStep` must be positive for the logarithm.
double roundStepAtLeast(double rawStep) {
  const double power = std::pow(10.0, std::floor(std::log10(rawStep)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * power >= rawStep * (1 - kRoundingSlack)) return factor * power;
  return 10 * power;
}

}  // namespace

int AxisTicks::intervals() const { return static_cast<int>(std::lround(top / step)); }

AxisTicks axisTicks(double largest, int maxIntervals) {
  // Written as a negation so that NaN also gets the default axis.
  if (!(largest > 0)) return {};
  maxIntervals = std::max(1, maxIntervals);
  const double step = roundStepAtLeast(largest / maxIntervals);
  return {.step = step, .top = std::ceil(largest / step - kRoundingSlack) * step};
}

std::string tickLabel(double value) {
  struct Unit {
    double size;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {{1e9, "B"}, {1e6, "M"}, {1e3, "k"}, {1, ""}};
  const Unit* unit = &kUnits[3];
  for (const Unit& candidate : kUnits)
    if (std::abs(value) >= candidate.size * (1 - kRoundingSlack)) {
      unit = &candidate;
      break;
    }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value / unit->size);
  std::string label = text;
  label.erase(label.find_last_not_of('0') + 1);
  if (label.back() == '.') label.pop_back();
  // A small negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
  if (label == "-0") label = "0";
  return label + unit->suffix;
}

}  // namespace corvane::ui
