/*
 * Feeds arbitrary bytes to the loaders and returns the first broken expectation as a message. A
 * memory file is loaded over a small known model, so that a refusal can be told from a half-done
 * load; an accepted one goes on through generation, training and a write and reload. A corpus file
 * is read by both the real and the reference reader, and its tokens then train a fresh model. All
 * steps of a check act on the one Memory its Harness owns, so each sees what the step before left
 * behind.
 */
#include "fuzz/fuzz_checks.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/memory_check.h"
#include "engine/random.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training.h"
#include "fuzz/corpus_reader_reference.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane::fuzz {

namespace {

// Small enough that every input finishes in milliseconds.
constexpr std::int32_t kWalkLength = 40;
constexpr std::int32_t kSearchBudget = 2000;
constexpr std::size_t kBatchTokens = 400;

// What one check works on: a fresh model, small generation settings and
// generation sources seeded for repeatable text.
class Harness {
 public:
  Harness() : random_(1) {
    settings_.length = kWalkLength;
    settings_.maxSearch = kSearchBudget;
    settings_.sentenceExtension = 5;
  }

  // A model to compare with after a refused load: two words and their pair.
  void loadBaseline() {
    const NeuronId a = memory_.addWordNeuron(u"base");
    const NeuronId b = memory_.addWordNeuron(u"line");
    memory_.createNeuron(a, b, b);
  }

  // Must agree with loadBaseline: two word neurons and their pair make three, and the first word
  // has the one link to that pair. The name is the one a Memory has when nothing renamed it.
  bool isBaseline() const {
    return memory_.neurons.size() == 3 && memory_.vocabulary == std::vector<std::u16string>{u"base", u"line"} &&
           memory_.linksOf(0).size() == 1 && memory_.name() == u"unnamed";
  }

  void load(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    loadMemoryFrom(memory_, in, bytes.size(), "input");
  }

  // Every derived field (the totals, the index, the word maps, the chain
  // lengths) as building the model anew from its stored parts gives it.
  std::string derivedStateWhole() const { return derivedStateMismatch(memory_); }

  // One batch over `corpus`, as a training run trains it.
  void trainOneBatch(const Corpus& corpus) {
    // The corpus goes in whole, but only its first kBatchTokens tokens are trained. It must be
    // replaced first, because trainBatch is given just a range of positions.
    memory_.replaceCorpus(corpus);
    trainBatch(memory_, trainingOptionsOf(settings_), 0,
               static_cast<std::int32_t>(std::min(corpus.size(), kBatchTokens)));
  }

  std::string reloadsWhatItWrites() {
    // A model with fewer than two neurons is not written and counts as having passed.
    if (memory_.neurons.size() < 2) return "";
    std::ostringstream out;
    writeMemoryTo(memory_, out);
    const std::string written = out.str();
    std::istringstream in(written);
    try {
      // Loads over the model that was just written, so the check below judges the reloaded state.
      // Only MemoryFileError is turned into a message; another exception leaves the check.
      loadMemoryFrom(memory_, in, written.size(), "written");
    } catch (const MemoryFileError& e) {
      return std::string("the model wrote a file the loader refuses: ") + e.what();
    }
    return derivedStateWhole();
  }

  std::string exerciseLoadedModel() {
    // Checked before anything else touches the model, so that a mismatch found here comes from
    // loading and not from generation or training.
    if (std::string problem = derivedStateWhole(); !problem.empty()) return problem;
    if (!memory_.vocabulary.empty()) {
      // Both references point into the vocabulary, so nothing in this block may add or replace
      // tokens; training waits until they are out of scope. With a single token, topic and target
      // are the same.
      const std::u16string& topic = memory_.vocabulary.front();
      const std::u16string& target = memory_.vocabulary.back();
      generateText(memory_, random_, settings_, topic, u"", true);
      generateText(memory_, random_, settings_, topic, target, false);
      // Stays set for the rest of this harness, including the settings the training batch below is
      // given.
      settings_.linkOrder = 1;
      generateText(memory_, random_, settings_, target, topic, false);
    }
    trainOneBatch(repeatedVocabulary());
    return reloadsWhatItWrites();
  }

 private:
  // The vocabulary's first tokens over and over, so that contexts repeat and
  // longer neurons grow.
  Corpus repeatedVocabulary() const {
    Corpus corpus;
    const std::size_t distinct = std::min<std::size_t>(memory_.vocabulary.size(), 7);
    // Testing distinct first keeps the modulo from dividing by zero. With 7 distinct tokens the
    // squares pick the indices 0, 1, 4, 2, 2, 4, 1 and then repeat.
    for (std::size_t i = 0; distinct != 0 && i < kBatchTokens; ++i)
      corpus.append(memory_.vocabulary[i * i % distinct]);
    // Keeps the corpus from being empty when the model has no vocabulary.
    corpus.append(u"unseen");
    return corpus;
  }

  Memory memory_;
  Settings settings_;
  RandomSources random_;
};

}  // namespace

std::string checkMemoryFile(std::string_view bytes) {
  Harness harness;
  harness.loadBaseline();
  try {
    harness.load(bytes);
  } catch (const MemoryFileError&) {
    // The loader must not touch the model before it has accepted the file; a partial load shows up
    // here.
    return harness.isBaseline() ? "" : "a refused file changed the loaded model";
  }
  return harness.exerciseLoadedModel();
}

std::string compareWithReference(std::string_view bytes, bool lowerCase) {
  const reference::ReferenceCorpus expected = reference::readCorpusBytes(bytes, lowerCase);
  ReadCorpus read;
  try {
    read = corpusFromBytes(std::string(bytes), "input", lowerCase);
  } catch (const CorpusReadError& e) {
    if (expected.refusal.empty()) return std::string("refused what the reference reads: ") + e.what();
    // The reader wraps the reason in the path and further advice, so it is searched for rather
    // than compared whole.
    if (std::string(e.what()).find(expected.refusal) == std::string::npos)
      return std::string("refused for another reason than the reference: ") + e.what();
    return "";
  }
  if (!expected.refusal.empty()) return "read what the reference refuses: " + expected.refusal;
  if (read.corpus.toStrings() != expected.tokens) return "the tokens differ from the reference's";
  // Compares the order of the types as well as their set. The reference text is already lowered
  // when lowerCase is set, so it can be tokenized as it stands.
  if (read.corpus.types() != tokenizeToCorpus(expected.text).types()) return "the types differ from the reference's";
  if (read.lines != expected.lines) return "the line count differs from the reference's";
  return "";
}

std::string checkCorpusFile(std::string_view bytes) {
  Harness harness;
  for (const bool lowerCase : {false, true})
    if (std::string problem = compareWithReference(bytes, lowerCase); !problem.empty())
      return problem + (lowerCase ? " (lower-cased)" : "");
  // Also reached when both readers refused the bytes alike, so the text may be empty; hence the
  // test before back().
  const reference::ReferenceCorpus expected = reference::readCorpusBytes(bytes, true);
  if (!expected.text.empty() && expected.text.back() != u'\n') return "the decoded text does not end with a line feed";
  const Corpus corpus = tokenizeToCorpus(expected.text);
  std::u16string joined;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    // Together with the joined comparison below, this shows that the tokenizer loses, repeats and
    // reorders nothing.
    if (corpus[i].empty()) return "the tokenizer made an empty token";
    joined += corpus[i];
  }
  if (joined != expected.text) return "the tokens do not join back to the text";
  harness.trainOneBatch(corpus);
  if (std::string problem = harness.derivedStateWhole(); !problem.empty()) return problem;
  return harness.reloadsWhatItWrites();
}

}  // namespace corvane::fuzz
