// The next-words panel following the text before the caret, on a memory
// trained on a whole corpus: each follow() is the look-up
// (engine/next_words.h) plus relabelling the rows that changed, timed
// beside the look-up alone. Texts are stretches of the corpus ending at
// positions spread over it, and a sentence of it typed one character at a
// time after a paragraph, as the panel meets it while the user types (most
// keys then leave a word unfinished, which has no context). The drawing the
// toolkit does afterwards, once per frame whatever the keys, is not counted.
// Run under a display (xvfb-run). Usage: next_words_panel_bench CORPUS [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "bench/window_bench.h"
#include "engine/memory.h"
#include "engine/next_words.h"
#include "engine/tokenizer.h"
#include "engine/training.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "ui/widgets/next_words_panel.h"
#include "bench/spread.h"

using namespace corvane;

namespace {

using namespace corvane::bench;

void report(const std::string& what, const Spread& spread) {
  std::printf("%-52s median %7.2f us, 99th percentile %7.2f us, slowest %8.2f us\n", what.c_str(), spread.median,
              spread.high, spread.most);
}

// Each text in turn, `rounds` times over, one call timed at a time.
template <typename Call>
Spread timeEach(const std::vector<std::u16string>& texts, int rounds, Call&& call) {
  std::vector<double> times;
  times.reserve(texts.size() * static_cast<std::size_t>(rounds));
  for (int round = 0; round < rounds; ++round)
    for (const std::u16string& text : texts) {
      const auto start = Clock::now();
      call(text);
      times.push_back(microsecondsSince(start));
    }
  return spreadOf(std::move(times));
}

// `count` stretches of `length` tokens, ending at places spread over the corpus.
std::vector<std::u16string> stretches(const std::vector<std::u16string>& tokens, std::size_t length,
                                      std::size_t count) {
  std::vector<std::u16string> texts;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t end = length + (k * 7919 % (tokens.size() - length));
    std::u16string stretch;
    for (std::size_t i = end - length; i < end; ++i) stretch += tokens[i];
    texts.push_back(std::move(stretch));
  }
  return texts;
}

// The text before the caret after each key of typing the `typed` tokens
// after the `before` tokens, for sentences at places spread over the corpus.
std::vector<std::u16string> typing(const std::vector<std::u16string>& tokens, std::size_t before, std::size_t typed,
                                   std::size_t sentences) {
  std::vector<std::u16string> texts;
  for (std::size_t k = 0; k < sentences; ++k) {
    const std::size_t start = before + (k * 104729 % (tokens.size() - before - typed));
    std::u16string text;
    for (std::size_t i = start - before; i < start; ++i) text += tokens[i];
    for (std::size_t i = start; i < start + typed; ++i)
      for (const char16_t unit : tokens[i]) {
        text += unit;
        texts.push_back(text);
      }
  }
  return texts;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  WindowBench bench(argc, argv, "next_words_panel_bench", "CORPUS", 3);
  const std::u16string text = readCorpusText(bench.path);
  auto model = std::make_unique<Memory>();
  model->replaceCorpus(tokenizeToCorpus(text));
  const auto trainStart = Clock::now();
  runTraining(*model, trainingOptionsOf(defaultSettings));
  std::printf("trained %zu tokens in %.0f ms: %zu neurons; %d rounds\n", model->corpus().size(),
              microsecondsSince(trainStart) / 1000, model->neurons.size(), bench.rounds);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "next words");
  auto* panel = new ui::NextWordsPanel(frame);
  frame->SetClientSize(panel->GetMinSize());
  frame->Show();
  wxTheApp->ProcessPendingEvents();

  const std::vector<std::u16string> tokens = tokenize(text);
  struct Set {
    std::string name;
    std::vector<std::u16string> texts;
  };
  const Set sets[] = {
      {"text of 8 tokens", stretches(tokens, 8, 5000)},
      {"text of 64 tokens", stretches(tokens, 64, 5000)},
      {"text of 1024 tokens", stretches(tokens, 1024, 500)},
      {"typing 12 tokens after 200, a key at a time", typing(tokens, 200, 12, 200)},
  };
  std::size_t shown = 0;  // keeps the look-ups from being optimised away
  for (const Set& set : sets)
    for (const bool wideAttention : {false, true}) {
      const std::string attention = wideAttention ? ", wide attention" : "";
      report(set.name + attention + ": look-up", timeEach(set.texts, bench.rounds, [&](const std::u16string& t) {
               shown += nextWords(*model, t, {.wideAttention = wideAttention, .limit = 9}).continuations.size();
             }));
      report("  follow()", timeEach(set.texts, bench.rounds, [&](const std::u16string& t) {
               panel->follow(*model, t, wideAttention);
               shown += panel->shownCount();
             }));
    }
  // The same text again: nothing shown changes and nothing is touched.
  const std::vector<std::u16string> again(2000, sets[1].texts.front());
  report("the same text again: follow()", timeEach(again, bench.rounds, [&](const std::u16string& t) {
           panel->follow(*model, t, false);
           shown += panel->shownCount();
         }));
  if (shown == 0) std::printf("(nothing was shown)\n");
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
  return 0;
}
