// corvane-cli train: what "Load Data..." followed by a completed
// "Train Model" run does in the window, for each corpus file in turn, then
// one save.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "cli/console.h"
#include "engine/text_encoding.h"
#include "engine/memory.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane::cli {

namespace {

struct TrainOptions {
  std::string model;
  std::string out;
  // Starts from the engine's own default, which capture_default_str below then shows in the help
  // text.
  std::int32_t threshold = defaultSettings.threshold;
  bool limitLayers = false;
  bool lowerCase = false;
  std::string name;
  std::vector<std::string> corpora;
};

// Progress goes to standard error, so standard output carries just runTrain's closing summary. The
// live line is drawn when standard error is a terminal; the line from finish is written either
// way, so a log gets one line per corpus.
class ProgressLine {
 public:
  // The clock starts here, so construct it right before the training it times.
  explicit ProgressLine(std::string label)
      : label_(std::move(label)), live_(standardErrorIsTerminal()), start_(Clock::now()) {}

  void update(const TrainingProgress& progress) {
    if (!live_) return;
    const double seconds = secondsSinceStart();
    // The carriage return without a line feed makes each update overwrite the last. The rate is
    // the average since construction: 50000 tokens after 2 s show as 25000 tokens/s. The test on
    // seconds avoids dividing by zero on a very early update.
    std::fprintf(stderr, "\r%s: %3d%%  %.0f tokens/s ", label_.c_str(), progress.percent(),
                 seconds > 0 ? static_cast<double>(progress.tokensTrained) / seconds : 0.0);
    std::fflush(stderr);
  }

  void finish(std::size_t tokens) {
    // Ends the live line so that the summary lands below it; without a terminal there is no such
    // line to end.
    if (live_) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s: trained %zu tokens in %.2f s\n", label_.c_str(), tokens, secondsSinceStart());
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Measured on a steady clock, so a change of the system time cannot distort the rate or the
  // total.
  double secondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  std::string label_;
  bool live_;
  Clock::time_point start_;
};

// Gives an empty string for None; refuseIfNotAllowed asks for the text after a failed check.
std::string refusalText(const TrainingCheck& check) {
  switch (check.refusal) {
    case TrainingCheck::Refusal::CorpusTooSmall:
      return "Small Data Size: the corpus has " + std::to_string(check.corpusTokens) +
             " tokens; training needs at least " + std::to_string(check.minimumCorpusTokens);
    case TrainingCheck::Refusal::TooManyNeurons:
      return "Maximum Limit Reached: the model has " + std::to_string(check.neurons) +
             " neurons; training starts on at most " + std::to_string(check.maximumNeurons);
    case TrainingCheck::Refusal::None:
      break;
  }
  return {};
}

// The exception passes through runTrain before its save. If the second of two corpora is refused,
// the training on the first is therefore not written either.
void refuseIfNotAllowed(const Memory& memory, const std::string& path) {
  const TrainingCheck check = checkTrainingAllowed(memory);
  if (!check.allowed()) throw CommandFailure(path + ": " + refusalText(check));
}

std::size_t trainOnCorpus(Memory& memory, const std::string& path, const TrainOptions& options) {
  loadCorpusOrFail(memory, path, options.lowerCase);
  // Has to follow the load, since the check counts the tokens of the corpus held in memory.
  refuseIfNotAllowed(memory, path);
  const std::size_t tokens = memory.corpus().size();
  // Created after loading and checking, so the time spent reading the file does not lower the
  // reported rate.
  ProgressLine progress(path);
  runTraining(memory, {.threshold = options.threshold, .limitLayers = options.limitLayers}, {},
              [&](const TrainingProgress& step) { progress.update(step); });
  progress.finish(tokens);
  return tokens;
}

// One memory passes through all corpora in order, so each file trains on what the earlier ones
// grew, and the neuron limit is checked again before each.
void runTrain(Memory& memory, const TrainOptions& options) {
  checkSaveTargetOrFail(options.out, options.corpora);  // before, not after, the training
  if (!options.model.empty()) loadModelOrFail(memory, options.model);
  // Comes after the load so that --name wins over the name in the loaded file; an empty name
  // leaves the current one.
  if (!options.name.empty()) memory.rename(utf8ToUtf16(options.name));

  std::size_t tokens = 0;
  for (const std::string& path : options.corpora) tokens += trainOnCorpus(memory, path, options);
  saveModelOrFail(memory, options.out, options.corpora);
  const Statistics statistics = memory.statistics();
  std::cout << "trained " << tokens << " tokens from " << options.corpora.size() << " corpus file(s): "
            << statistics.neuronCount << " neurons, " << statistics.linkCount << " links, max order "
            << statistics.maxOrder << "; saved " << options.out << '\n';
}

}  // namespace

void registerTrainCommand(CLI::App& app, ModelSession& session) {
  // Shared with the callback, which runs after this function has returned.
  auto options = std::make_shared<TrainOptions>();
  CLI::App* train = app.add_subcommand("train", "Train a memory on corpus files and save it");
  train->add_option("--model", options->model, "Memory file to start from (default: an empty memory)");
  train->add_option("--out", options->out,
                    "Memory file to write: replaced only once the new one is complete; a device or a FIFO is written "
                    "in place; a corpus file is refused")
      ->required();
  train->add_option("--threshold", options->threshold, "Activations a continuation needs before it grows a longer neuron")
      ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()))
      ->capture_default_str();
  train->add_flag("--limit-layers", options->limitLayers, "Grow a neuron only where a shorter context branches");
  train->add_flag("--lower-case", options->lowerCase, "Lower-case the corpus before tokenizing");
  train->add_option("--name", options->name, "Model name (default: the loaded model's, or \"unnamed\")");
  // The shift by 30 turns the byte limit into whole GiB, dropping any remainder: 2^31 bytes would
  // read as 2.
  train->add_option("corpus", options->corpora,
                    "Plain-text corpus files or pipes of at most " + std::to_string(kMaxCorpusBytes >> 30) +
                        " GiB each, trained in order")
      ->required();
  train->callback([options, &session] { runTrain(session.memory(), *options); });
}

}  // namespace corvane::cli
