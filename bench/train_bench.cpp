// Training throughput: how it scales (the first quarter of a corpus, then
// the whole of it on a fresh memory, compared per token), how it compares
// with the same rules written with plain std-library containers, and how a
// corpus of one repeated character compares with real text of as many
// tokens. Each figure is the fastest of several rounds, the rounds of the
// figures compared taking turns, so that a busy machine disturbs the ratios
// as little as it can.
// Usage: train_bench [--rounds N] CORPUS...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/plain_model.h"
#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Contender {
  const char* label;
  const Corpus* corpus;
  std::function<void()> prepare;  // untimed, before each run
  std::function<std::size_t()> train;  // answers the neurons made
  double best = 1e300;
  std::size_t neurons = 0;
  double perToken() const { return best / static_cast<double>(corpus->size()); }
};

// The models of the last run, which live until the next one: freeing a
// model of 1.7 M neurons takes longer than training a small corpus, and
// timed it would flatter whichever run came after.
struct Models {
  void freePreviousRun() {
    plain.reset();
    engine.clear();
  }

  Memory engine;
  Settings settings;
  std::unique_ptr<bench::PlainModel> plain;
};

Contender engineOn(Models& models, const char* label, const Corpus& corpus) {
  return {label, &corpus,
          [&models, &corpus] { models.engine.replaceCorpus(corpus); },
          [&models] {
            runTraining(models.engine, trainingOptionsOf(models.settings));
            return models.engine.neurons.size();
          }};
}

Contender plainOn(Models& models, const char* label, const Corpus& corpus) {
  return {label, &corpus, [] {},
          [&models, &corpus] {
            models.plain = std::make_unique<bench::PlainModel>();
            models.plain->train(corpus);
            return models.plain->neuronCount();
          }};
}

// Runs every contender once per round, in turn, keeping each one's fastest.
void race(Models& models, std::vector<Contender*> contenders, int rounds) {
  for (int round = 0; round < rounds; ++round)
    for (Contender* c : contenders) {
      models.freePreviousRun();
      c->prepare();
      const auto start = Clock::now();
      c->neurons = c->train();
      c->best = std::min(c->best, seconds(start));
    }
  for (const Contender* c : contenders)
    std::printf("%-8s %9zu tokens  %6.3f s  %7.1f ns/token  %9zu neurons\n", c->label, c->corpus->size(), c->best,
                c->perToken() * 1e9, c->neurons);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  std::vector<std::string> files;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++k]));
    else
      files.emplace_back(argv[k]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: train_bench [--rounds N] CORPUS...\n");
    return 2;
  }

  const auto start = Clock::now();
  std::u16string text;
  for (const std::string& file : files) text += readCorpusText(file);
  const Corpus whole = tokenizeToCorpus(text);
  text = {};
  std::printf("read and tokenized %zu tokens in %.3f s; best of %d rounds\n", whole.size(), seconds(start), rounds);

  Models models;
  const Corpus quarter = whole.prefix(whole.size() / 4);
  Contender engineQuarter = engineOn(models, "1x", quarter), engineWhole = engineOn(models, "4x", whole);
  Contender plainWhole = plainOn(models, "plain", whole);
  race(models, {&engineQuarter, &engineWhole, &plainWhole}, rounds);
  std::printf("time per token, 4x / 1x: %.2f (goal: at most 1.30)\n", engineWhole.perToken() / engineQuarter.perToken());
  std::printf("engine / plain std-library model: %.2f (goal: at most 0.22)\n", engineWhole.best / plainWhole.best);
  const bool agree = plainWhole.neurons == engineWhole.neurons;
  if (!agree) std::printf("the plain model made %zu neurons, the engine %zu\n", plainWhole.neurons, engineWhole.neurons);

  // One repeated character builds a single context chain as long as a
  // batch; real text of the same length is the yardstick.
  const std::size_t firstFileTokens = tokenizeToCorpus(readCorpusText(files.front())).size();
  const Corpus text1 = whole.prefix(firstFileTokens);
  const Corpus spaces = tokenizeToCorpus(std::u16string(firstFileTokens, u' '));
  Contender engineText = engineOn(models, "text", text1), engineSpaces = engineOn(models, "spaces", spaces);
  race(models, {&engineText, &engineSpaces}, rounds);
  std::printf("one repeated character / %s, same token count: %.2f (goal: at most 3)\n", files.front().c_str(),
              engineSpaces.best / engineText.best);
  return agree ? 0 : 1;
}
