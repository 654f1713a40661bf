// corvane-cli prune: a smaller memory file that keeps the neurons trained
// at least N times (engine/prune.h has the exact rule), saved as train
// saves.
#include <CLI/CLI.hpp>

#include <iostream>
#include <limits>
#include <memory>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "engine/memory.h"
#include "engine/prune.h"

namespace corvane::cli {

namespace {

struct PruneOptions {
  std::string model;
  std::string out;
  // No run relies on this 1, because registerPruneCommand makes --min-activation required.
  std::int32_t minActivation = 1;
};

void runPrune(Memory& memory, const PruneOptions& options) {
  checkSaveTargetOrFail(options.out);  // before, not after, the work
  loadModelOrFail(memory, options.model);
  // Both counts are taken now because memory itself is replaced below, and the closing message
  // sets the old figures against the new.
  const std::size_t neuronsBefore = memory.neurons.size();
  const std::int64_t linksBefore = memory.totals().linkCount;
  Memory pruned = pruneModel(memory, options.minActivation);
  // From here on the session's memory is the pruned model, which both the save and the message
  // read. The load has returned by then, so --out may name the --model file.
  memory.replaceWith(pruned);
  saveModelOrFail(memory, options.out);
  std::cout << "kept " << memory.neurons.size() << " of " << neuronsBefore << " neurons and "
            << memory.totals().linkCount << " of " << linksBefore << " links at activation "
            << options.minActivation << " or more; saved " << options.out << '\n';
}

}  // namespace

void registerPruneCommand(CLI::App& app, ModelSession& session) {
  // CLI11 fills these fields while parsing and runs the callback later, after this function has
  // returned. The callback's copy of the pointer keeps them alive until then; session is held by
  // reference and must outlive the parse.
  auto options = std::make_shared<PruneOptions>();
  CLI::App* prune = app.add_subcommand(
      "prune", "Save a smaller memory: the word neurons, and the longer neurons trained at least N times whose "
               "prefix and suffix stay too");
  prune->add_option("--model", options->model, "Memory file to prune")->required();
  prune->add_option("--out", options->out,
                    "Memory file to write, as train writes it (it may be the --model file)")
      ->required();
  // Both ends of the range are accepted; 0 or a negative number fails at parsing, before any file
  // is touched.
  prune->add_option("--min-activation", options->minActivation, "Activation a longer neuron needs to stay")
      ->required()
      ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()));
  prune->callback([options, &session] { runPrune(session.memory(), *options); });
}

}  // namespace corvane::cli
