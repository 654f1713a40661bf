// corvane-cli train: what "Load Data..." followed by a completed
// "Train Model" run does in the window, for each corpus file in turn, then
// one save.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <unistd.h>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/text_encoding.h"
#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane::cli {

namespace {

struct TrainOptions {
  std::string model;
  std::string out;
  std::int32_t threshold = defaultSettings.threshold;
  bool limitLayers = false;
  bool lowerCase = false;
  std::string name;
  std::vector<std::string> corpora;
};

// One line, whatever line breaks and blanks the window's message holds.
std::string oneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line.push_back(blank ? ' ' : c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

class ProgressLine {
 public:
  explicit ProgressLine(std::string label)
      : label_(std::move(label)), live_(::isatty(STDERR_FILENO) != 0), start_(Clock::now()) {}

  void update(std::size_t done, std::size_t total, std::size_t tokens) {
    if (!live_) return;
    const double seconds = secondsSinceStart();
    const double tokensDone = total ? static_cast<double>(tokens) * static_cast<double>(done) / static_cast<double>(total) : 0.0;
    std::fprintf(stderr, "\r%s: %3d%%  %.0f tokens/s ", label_.c_str(), progressPercent.load(),
                 seconds > 0 ? tokensDone / seconds : 0.0);
    std::fflush(stderr);
  }

  void finish(std::size_t tokens) {
    if (live_) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s: trained %zu tokens in %.2f s\n", label_.c_str(), tokens, secondsSinceStart());
  }

 private:
  using Clock = std::chrono::steady_clock;
  double secondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  std::string label_;
  bool live_;
  Clock::time_point start_;
};

void refuseIfNotAllowed(const std::string& path) {
  TrainingRefusal refusal = checkTrainingAllowed(memory);
  if (refusal == TrainingRefusal::None) return;
  RefusalMessage message = refusalMessage(refusal);
  throw CommandFailure(path + ": " + message.caption + ": " + oneLine(message.text) + " (corpus has " +
                       std::to_string(memory.corpus.size()) + " tokens, model has " +
                       std::to_string(memory.neurons.size()) + " neurons)");
}

std::size_t trainOnCorpus(const std::string& path, bool lowerCase) {
  loadCorpusOrFail(path, lowerCase);
  refuseIfNotAllowed(path);
  const std::size_t tokens = memory.corpus.size();
  ProgressLine progress(path);
  runTraining(memory, [&](std::size_t done, std::size_t total) { progress.update(done, total, tokens); });
  progress.finish(tokens);
  return tokens;
}

void runTrain(const TrainOptions& options) {
  checkSaveTargetOrFail(options.out, options.corpora);  // before, not after, the training
  settings.threshold = options.threshold;
  settings.limitLayers = options.limitLayers;
  settings.lowerCase = options.lowerCase;
  if (!options.model.empty()) loadModelOrFail(options.model);
  if (!options.name.empty()) {
    settings.modelName = utf8ToUtf16(options.name);
    memory.name = settings.modelName;
  }
  refreshStatistics();

  std::size_t tokens = 0;
  for (const std::string& path : options.corpora) tokens += trainOnCorpus(path, options.lowerCase);
  saveModelOrFail(options.out, options.corpora);
  std::cout << "trained " << tokens << " tokens from " << options.corpora.size() << " corpus file(s): "
            << utf16ToUtf8(memoryInfoText(u"total_node")) << " neurons, " << memory.statistics().linkCount
            << " links, max order " << memory.statistics().maxOrder << "; saved " << options.out << '\n';
}

}  // namespace

void registerTrainCommand(CLI::App& app) {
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
  train->add_option("corpus", options->corpora,
                    "Plain-text corpus files or pipes of at most " + std::to_string(kMaxCorpusBytes >> 30) +
                        " GiB each, trained in order")
      ->required();
  train->callback([options] { runTrain(*options); });
}

}  // namespace corvane::cli
