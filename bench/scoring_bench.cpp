// Scoring speed and the held-out anchor: a memory file and a text; prints
// the text's smoothed cost and the walk's view, and how fast it was read.
// Usage: scoring_bench MEMORY TEXT [NAME=VALUE...]
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/scoring.h"
#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

using namespace corvane;

namespace {
using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
// Processor time of the process: the host is shared, and wall time then
// measures the other work too.
double processorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Sets the constant called name and leaves the others alone. A name that matches none changes
// nothing and is not reported.
void setConstant(SmoothingConstants& c, const std::string& name, double value) {
  for (int k = 0; k < SmoothingConstants::kClasses; ++k)
    for (int s = 0; s < 2; ++s) {
      // Class digit first, then the second index: k = 1 and s = 0 give "10", so "once10" sets
      // c.once[1][0].
      const std::string suffix = std::to_string(k) + std::to_string(s);
      if (name == "once" + suffix) c.once[k][s] = value;
      if (name == "more" + suffix) c.more[k][s] = value;
      if (name == "extra" + suffix) c.extra[k][s] = value;
      if (name == "miss" + suffix) c.missing[k][s] = value;
    }
  if (name == "vonce") c.vocabularyOnce = value;
  if (name == "vmore") c.vocabularyMore = value;
  if (name == "vextra") c.vocabularyExtra = value;
  if (name == "ndisc") c.newTokenDiscount = value;
  if (name == "nextra") c.newTokenExtra = value;
  if (name == "sdisc") c.spellingDiscount = value;
  if (name == "sextra") c.spellingExtra = value;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scoring_bench MEMORY TEXT\n");
    return 2;
  }
  SmoothingConstants constants;
  for (int k = 3; k < argc; ++k) {
    // Splits at the first equals sign: "once10=0.5" gives the name "once10" and the value 0.5. An
    // argument without one is skipped, and atof turns text that is not a number into 0.
    const char* eq = std::strchr(argv[k], '=');
    if (eq) setConstant(constants, std::string(argv[k], static_cast<std::size_t>(eq - argv[k])), std::atof(eq + 1));
  }
  auto start = Clock::now();
  Memory memory;
  loadMemory(memory, argv[1]);
  const double loading = secondsSince(start);
  // Read and tokenized between two timings, so it counts in neither loading nor preparing.
  const std::vector<std::u16string> tokens = tokenize(readCorpusText(argv[2]));
  start = Clock::now();
  // Built once, after all constants are set, and used by every round.
  const TextScorer scorer(memory, {}, constants);
  const double preparing = secondsSince(start);
  // The best of five rounds, each looking the words up and scoring.
  TextScore score;
  // Larger than any real time, so the first round replaces both. The two minima are kept apart and
  // may come from different rounds.
  double scoring = 1e300, scoringProcessor = 1e300;
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    const double processorStart = processorSeconds();
    // Made anew in each round, so the growth of both vectors is part of the time measured.
    std::vector<NeuronId> words;
    std::vector<std::u16string_view> views;
    for (const std::u16string& token : tokens) {
      // Pushed whether or not the memory knows the word, which keeps words and views in step:
      // entry i of both belongs to token i.
      words.push_back(memory.findWord(token));
      // A view into tokens, which has to stay unchanged while the scorer reads it.
      views.push_back(token);
    }
    score = scorer.score(words, views);
    scoring = std::min(scoring, secondsSince(start));
    scoringProcessor = std::min(scoringProcessor, processorSeconds() - processorStart);
  }
  // Megabytes are millions of bytes of the text scored: 5,000,000 bytes in 0.5 s is 10 MB/s.
  std::printf("loading %.3f s, preparing the scorer %.3f s, scoring %.3f s wall (%.1f MB/s), %.3f s processor (%.1f MB/s)\n",
              loading, preparing, scoring, double(score.bytes) / 1e6 / scoring, scoringProcessor,
              double(score.bytes) / 1e6 / scoringProcessor);
  // The walk's bits per token may have no value, and then 0 is printed; read it together with the
  // coverage.
  std::printf("%zu tokens (%zu unknown), %zu bytes: %.4f bits per byte, %.3f bits per token; walk: coverage %.4f, %.3f bits per token\n",
              score.tokens, score.unknownTokens, score.bytes, score.bitsPerByte(), score.bitsPerToken(),
              score.walkCoverage(), score.walkBitsPerToken().value_or(0));
}
