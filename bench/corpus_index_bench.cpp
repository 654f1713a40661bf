// Building the index of copied runs (CorpusIndex) on the corpora given, read
// as `corvane-cli generate --corpus` reads them: time, the bytes it keeps,
// the memory its build needs at its peak, and the time to measure a
// 200-token passage against it.
// Usage: corpus_index_bench CORPUS...
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/corpus_index.h"
#include "persistence/corpus_reader.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A field of /proc/self/status, in KiB.
long statusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Lets VmHWM, the peak resident size, start again from the current one.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void benchMeasuring(const CorpusIndex& index, const std::vector<Corpus>& corpora) {
  constexpr std::size_t kPassage = 200;
  constexpr int kPassages = 200;
  const Corpus& corpus = corpora.front();
  if (corpus.size() < kPassage) return;
  std::vector<std::u16string_view> passage(kPassage);
  const auto start = Clock::now();
  std::size_t copied = 0;
  for (int k = 0; k < kPassages; ++k) {
    // Every passage copied whole: the longest matches, the slowest case.
    const std::size_t from = static_cast<std::size_t>(k) * 7919 % (corpus.size() - kPassage);
    for (std::size_t i = 0; i < kPassage; ++i) passage[i] = corpus[from + i];
    copied += index.measure(passage, 16).longest.length;
  }
  std::printf("measuring a %zu-token passage copied whole: %.0f us each (longest run %.0f tokens on average)\n",
              kPassage, secondsSince(start) * 1e6 / kPassages, static_cast<double>(copied) / kPassages);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: corpus_index_bench CORPUS...\n");
    return 2;
  }
  std::vector<Corpus> corpora;
  std::size_t tokens = 0;
  const auto reading = Clock::now();
  for (int k = 1; k < argc; ++k) {
    ReadCorpus read = readCorpusFile(argv[k], false);
    tokens += read.corpus.size();
    corpora.push_back(std::move(read.corpus));
  }
  std::printf("read %zu tokens from %d file(s) in %.2f s\n", tokens, argc - 1, secondsSince(reading));

  const long residentBefore = statusKib("VmRSS");
  resetPeakMemory();
  const auto building = Clock::now();
  CorpusIndex index;
  for (const Corpus& corpus : corpora) index.add(corpus);
  index.build();
  const double seconds = secondsSince(building);
  const long peakExtra = statusKib("VmHWM") - residentBefore;
  std::printf("index build: %.2f s (%.0f ns per token), keeps %.1f MB (%.2f bytes per token), "
              "peak %.1f MB above the corpora read (%.2f bytes per token)\n",
              seconds, seconds * 1e9 / static_cast<double>(tokens), static_cast<double>(index.bytes()) / 1e6,
              static_cast<double>(index.bytes()) / static_cast<double>(tokens), static_cast<double>(peakExtra) * 1024.0 / 1e6,
              static_cast<double>(peakExtra) * 1024.0 / static_cast<double>(tokens));
  benchMeasuring(index, corpora);
  return 0;
}
