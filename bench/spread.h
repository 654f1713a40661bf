// How the times of many short look-ups spread: the median, the 99th
// percentile and the slowest, in microseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace corvane::bench {

inline double microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
  double median = 0;
  double high = 0;  // the 99th percentile
  double most = 0;
};

// `times` must not be empty.
inline Spread spreadOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100], times.back()};
}

}  // namespace corvane::bench
