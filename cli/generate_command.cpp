// corvane-cli generate: what the window's Generate button does, with the
// settings taken from options instead of the settings dialog. The text goes
// to stdout exactly as generated, the status line to stderr.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/text_encoding.h"
#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/random.h"

namespace corvane::cli {

namespace {

// The largest values the generation options take: far beyond the settings
// dialog's sliders, yet small enough that a run's time and memory stay
// bounded on any model. A link search takes at most --max-search neurons,
// so it finds at most that many passages of --sentence-extension tokens.
constexpr std::int32_t kMaxLength = 100000;
constexpr std::int32_t kMaxLinkOrder = 100;
constexpr std::int32_t kMaxSentenceExtension = 1000;
constexpr std::int32_t kMaxSearch = 1000000;

struct GenerateOptions {
  std::string model;
  std::string topic;
  std::string target;
  Settings settings = defaultSettings;
  std::optional<std::uint32_t> seed;
};

void printStatusLine(const std::u16string& status) {
  std::cerr << utf16ToUtf8(status);
  if (status.empty() || status.back() != u'\n') std::cerr << '\n';
}

void runGenerate(const GenerateOptions& options) {
  loadModelOrFail(options.model);
  settings = options.settings;
  if (options.seed) seedRandomSources(*options.seed);

  const GeneratedText result =
      generateText(memory, utf8ToUtf16(options.topic), utf8ToUtf16(options.target), settings.adventurous);
  printStatusLine(result.status);
  std::cout << utf16ToUtf8(result.text) << std::flush;
  if (result.unknownWord) setExitCode(1);
}

}  // namespace

void registerGenerateCommand(CLI::App& app) {
  auto options = std::make_shared<GenerateOptions>();
  Settings& s = options->settings;
  CLI::App* generate = app.add_subcommand("generate", "Write text from a topic word, optionally linked to a target word");
  generate->add_option("--model", options->model, "Memory file to generate from")->required();
  generate->add_option("--topic", options->topic, "Word to start from (default: a random vocabulary word)");
  generate->add_option("--target", options->target, "Word to link the topic to");
  generate->add_option("--length", s.length, "Tokens to walk from the topic")
      ->check(CLI::Range(0, kMaxLength))
      ->capture_default_str();
  generate->add_flag("--adventurous", s.adventurous, "Now and then leave a context with a single continuation");
  generate->add_option("--link-order", s.linkOrder, "Suffix chain length the link search needs to follow a suffix")
      ->check(CLI::Range(0, kMaxLinkOrder))
      ->capture_default_str();
  generate->add_option("--sentence-extension", s.sentenceExtension, "Tokens to walk after each linked passage")
      ->check(CLI::Range(0, kMaxSentenceExtension))
      ->capture_default_str();
  generate->add_option("--max-search", s.maxSearch, "Budget of the link search: it takes at most N - 1 neurons")
      ->check(CLI::Range(1, kMaxSearch))
      ->capture_default_str();
  generate->add_option("--seed", options->seed, "Seed every random source, for output that repeats run after run");
  generate->callback([options] { runGenerate(*options); });
}

}  // namespace corvane::cli
