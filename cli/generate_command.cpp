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
#include "engine/walk.h"
#include "engine/word_lookup.h"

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

// A link search that finds nothing writes no text: a failure a script must
// see, not an empty success.
bool foundNoLink(const GenerateOptions& options, const GeneratedText& result) {
  return !options.topic.empty() && !options.target.empty() && !result.unknownWord && result.text.empty();
}

// The status line of an unknown word, with the known words closest to each
// word that is not a token appended on the same line. The look-up itself
// stays exact: scripts rely on it.
std::u16string withClosestWords(std::u16string status, const GenerateOptions& options) {
  if (!status.empty() && status.back() == u'\n') status.pop_back();
  for (const std::string& typed : {options.topic, options.target}) {
    const std::u16string word = utf8ToUtf16(typed);
    if (word.empty() || memory.findWord(word) != kNoNeuron) continue;
    const std::vector<std::u16string> closest = closestWords(memory, word);
    if (!closest.empty()) status += u" (closest known words to \"" + word + u"\": " + quotedWords(closest) + u")";
  }
  return status;
}

void runGenerate(const GenerateOptions& options) {
  loadModelOrFail(options.model);
  settings = options.settings;
  if (options.seed) seedRandomSources(*options.seed);

  const GeneratedText result =
      generateText(memory, utf8ToUtf16(options.topic), utf8ToUtf16(options.target), settings.adventurous);
  printStatusLine(result.unknownWord ? withClosestWords(result.status, options) : result.status);
  std::cout << utf16ToUtf8(result.text) << std::flush;
  if (result.unknownWord) setExitCode(1);
  if (foundNoLink(options, result))
    throw CommandFailure("no link from the topic to the target was found within --max-search " +
                         std::to_string(settings.maxSearch));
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
