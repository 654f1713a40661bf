// corvane-cli info: the info panel's figures for a memory file, or what the
// memory is made of (--orders, --top N).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "engine/memory_makeup.h"
#include "engine/statistics.h"
#include "engine/text_encoding.h"

namespace corvane::cli {

namespace {

struct InfoOptions {
  std::string model;
  bool orders = false;
  std::size_t top = 0;
  bool json = false;
};

void printFigures(const Memory& memory) {
  const MemoryInfoMap texts = memoryInfo(memory);
  for (const char16_t* key : kInfoKeys) std::cout << utf16ToUtf8(key) << ": " << utf16ToUtf8(texts.at(key)) << '\n';
}

// The panel's figures under names that say what they are. The corpus size
// is left out: a memory file has none.
void printFiguresAsJson(const Memory& memory) {
  const PanelFigures figures = panelFigures(memory);
  const Statistics& s = figures.statistics;
  const std::pair<const char*, std::int64_t> numbers[] = {
      {"neurons", s.neuronCount},
      {"connections", figures.connections},
      {"average_order", s.avgOrder},
      {"max_order", s.maxOrder},
      {"average_activation", s.avgActivation},
      {"average_connections", s.avgConnection},
      {"size_on_ram_mb", figures.megabytesOnRam}};
  std::cout << "{\n  \"model_name\": " << jsonString(utf16ToUtf8(memory.name()));
  for (const auto& [name, value] : numbers) std::cout << ",\n  \"" << name << "\": " << value;
  std::cout << "\n}\n";
}

// order, neurons, share of all neurons: one line each, tab-separated.
void printOrders(const Memory& memory) {
  for (const OrderCount& entry : orderHistogram(memory)) {
    char share[32];
    std::snprintf(share, sizeof share, "%.2f%%", sharePercent(entry.neurons, memory.statistics().neuronCount));
    std::cout << entry.order << '\t' << entry.neurons << '\t' << share << '\n';
  }
}

// activation, order, "token sequence": one line per neuron, most activated first.
void printTop(const Memory& memory, std::size_t count) {
  for (const ActiveNeuron& neuron : mostActivated(memory, count))
    std::cout << neuron.activation << '\t' << neuron.order << '\t' << quotedTokens(neuron.text) << '\n';
}

}  // namespace

void registerInfoCommand(CLI::App& app, ModelSession& session) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info", "Print the statistics of a memory file");
  info->add_option("--model", options->model, "Memory file to inspect")->required();
  info->add_flag("--orders", options->orders, "Print the neurons of each order: order, neurons, share");
  CLI::Option* orders = info->get_option("--orders");
  CLI::Option* top =
      info->add_option("--top", options->top, "Print the N most activated neurons: activation, order, tokens")
          ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
  info->add_flag("--json", options->json, "Print the statistics as one JSON object")->excludes(orders, top);
  info->callback([options, &session] {
    Memory& memory = session.memory();
    loadModelOrFail(memory, options->model);
    if (options->json) printFiguresAsJson(memory);
    else if (!options->orders && options->top == 0) printFigures(memory);
    if (options->orders) printOrders(memory);
    if (options->orders && options->top != 0) std::cout << '\n';
    if (options->top != 0) printTop(memory, options->top);
  });
}

}  // namespace corvane::cli
