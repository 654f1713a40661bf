#include "cli/cli_support.h"

#include <algorithm>
#include <numeric>

#include "cli/commands.h"
#include "persistence/memory_file.h"

namespace corvane::cli {

namespace {

// Levenshtein distance, one row at a time.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({replaced, row[j] + 1, row[j - 1] + 1});
    }
  }
  return row.back();
}

}  // namespace

void loadModelOrFail(const std::string& path) {
  try {
    loadMemory(path);
  } catch (const MemoryFileError& e) {
    throw CommandFailure("cannot load model '" + path + "': " + e.what());
  }
}

std::string closeName(const std::string& given, const std::vector<std::string>& names) {
  // Two edits cover a swapped pair of letters; longer words may stray further.
  const std::size_t allowed = std::max<std::size_t>(2, given.size() / 3);
  std::string best;
  std::size_t bestDistance = allowed + 1;
  for (const std::string& name : names)
    if (const std::size_t distance = editDistance(given, name); distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  return best;
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t k = 0; k < names.size(); ++k)
    joined += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return joined;
}

}  // namespace corvane::cli
