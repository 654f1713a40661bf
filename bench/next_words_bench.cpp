// The look-up behind `corvane-cli next` and the window's next-words panel
// on a memory trained on a whole corpus: the text before the caret read
// from its first token, its context's continuations weighed and the ten
// likeliest sorted (goal: microseconds for a sentence, so that the panel
// can follow typing). Texts are stretches of the corpus itself, ending at
// positions spread over it, and the context with the most continuations.
// Usage: next_words_bench CORPUS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/next_words.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "engine/training.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "bench/spread.h"

using namespace corvane;
using namespace corvane::bench;

namespace {

using Clock = std::chrono::steady_clock;

// Each text looked up once, timed one by one.
template <typename Text>
Spread timeLookUps(const Memory& model, const std::vector<Text>& texts, bool wideAttention) {
  std::vector<double> times;
  times.reserve(texts.size());
  std::size_t continuations = 0;  // keeps the look-ups from being optimised away
  for (const Text& text : texts) {
    const auto start = Clock::now();
    const NextWords next = nextWords(model, text, NextWordsOptions{.wideAttention = wideAttention, .limit = 10});
    times.push_back(microsecondsSince(start));
    continuations += next.continuations.size();
  }
  if (continuations == 0) std::printf("(no continuation found)\n");
  return spreadOf(std::move(times));
}

void report(const char* what, const Spread& spread) {
  std::printf("%-58s median %7.2f us, 99th percentile %7.2f us, slowest %8.2f us\n", what, spread.median,
              spread.high, spread.most);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: next_words_bench CORPUS\n");
    return 2;
  }
  const std::u16string text = readCorpusText(argv[1]);
  auto model = std::make_unique<Memory>();
  model->replaceCorpus(tokenizeToCorpus(text));
  const auto trainStart = Clock::now();
  runTraining(*model, trainingOptionsOf(defaultSettings));
  std::printf("trained %zu tokens in %.0f ms: %zu neurons\n", model->corpus().size(), microsecondsSince(trainStart) / 1000,
              model->neurons.size());

  const std::vector<std::u16string> tokens = tokenize(text);
  constexpr std::size_t kTexts = 20000;
  for (const std::size_t length : {8, 64, 1024}) {
    std::vector<std::u16string> texts;
    std::vector<std::vector<NeuronId>> words;
    for (std::size_t k = 0; k < kTexts; ++k) {
      const std::size_t end = length + (k * 7919 % (tokens.size() - length));
      std::u16string stretch;
      for (std::size_t i = end - length; i < end; ++i) stretch += tokens[i];
      words.push_back(wordsOfText(*model, stretch));
      texts.push_back(std::move(stretch));
      if (length == 1024 && k == 999) break;  // long texts take longer: fewer of them
    }
    for (const bool wideAttention : {false, true}) {
      const std::string attention = wideAttention ? ", wide attention" : "";
      report(("text of " + std::to_string(length) + " tokens" + attention).c_str(),
             timeLookUps(*model, texts, wideAttention));
      report(("  the same as word neurons, not tokenized" + attention).c_str(), timeLookUps(*model, words, wideAttention));
    }
  }

  // The context with the most continuations, reached from a text of its
  // own: every continuation is weighed before the ten are chosen.
  NeuronId widest = model->wordNeuronIds[0];
  for (const NeuronId word : model->wordNeuronIds)
    if (model->linksOf(word).size() > model->linksOf(widest).size()) widest = word;
  const std::vector<std::vector<NeuronId>> alone(200, std::vector<NeuronId>{widest});
  std::printf("the widest context, \"%s\", has %zu continuations\n",
              utf16ToUtf8(*model->tokenOf(widest)).c_str(),
              model->linksOf(widest).size());
  report("  look-up there", timeLookUps(*model, alone, false));
  report("  look-up there, wide attention", timeLookUps(*model, alone, true));
  return 0;
}
