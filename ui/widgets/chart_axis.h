// Axis scales for the growth chart: evenly spaced ticks at round values
// from zero up, and short tick labels ("1.2M").
#pragma once

#include <string>

namespace corvane::ui {

// Ticks at 0, step, 2 step, ... up to top; top is the first tick at or
// above the largest value, so every value lies on the axis.
struct AxisTicks {
  double step = 1;
  double top = 1;
  int intervals() const;
};

// Ticks for values from 0 to `largest` with at most `maxIntervals` steps
// (at least 1) of 1, 2 or 5 times a power of ten. An empty axis
// (`largest` <= 0) runs from 0 to 1.
AxisTicks axisTicks(double largest, int maxIntervals);

// `value` with at most two decimals, in thousands (k), millions (M) or
// billions (B) from a thousand up, trailing zeros dropped: 0, 2.5, 800,
// 1.5k, 1.25M, 3B.
std::string tickLabel(double value);

}  // namespace corvane::ui
