// Training throughput and how it scales: trains the first quarter of a
// corpus, then the whole of it on a fresh memory, and compares the time per
// token. Usage: train_bench CORPUS...
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

Corpus prefixOf(const Corpus& corpus, std::size_t tokens) {
  Corpus part;
  for (std::size_t i = 0; i < tokens; ++i) part.append(corpus[i]);
  return part;
}

// Seconds per token for training `corpus` on an empty memory.
double trainPerToken(const Corpus& corpus, const char* label) {
  clearMemory();
  memory.corpus = corpus;
  const auto start = Clock::now();
  runTraining();
  const double elapsed = seconds(start);
  std::printf("%-6s %9zu tokens  %6.3f s  %7.1f ns/token  %9zu neurons  max order %d\n", label, corpus.size(), elapsed,
              elapsed / static_cast<double>(corpus.size()) * 1e9, memory.neurons.size(), memory.maxOrder);
  return elapsed / static_cast<double>(corpus.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) {
    std::fprintf(stderr, "usage: train_bench CORPUS...\n");
    return 2;
  }

  const auto start = Clock::now();
  std::u16string text;
  for (const std::string& file : files) text += readCorpusText(file);
  const Corpus whole = tokenizeToCorpus(text);
  text = {};
  std::printf("read and tokenized %zu tokens in %.3f s\n", whole.size(), seconds(start));

  const double quarter = trainPerToken(prefixOf(whole, whole.size() / 4), "1x");
  const double full = trainPerToken(whole, "4x");
  std::printf("time per token, 4x / 1x: %.2f (goal: at most 1.30)\n", full / quarter);
  return 0;
}
