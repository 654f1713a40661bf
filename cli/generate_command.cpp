// corvane-cli generate: what the window's Generate button does, with the
// settings taken from options instead of the settings dialog. The text goes
// to stdout exactly as generated, the status line to stderr; with --json,
// one JSON object per passage instead.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "cli/console.h"
#include "engine/corpus_index.h"
#include "engine/drafts.h"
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
constexpr std::int32_t kMaxCount = 10000;
constexpr std::int32_t kMaxCopy = 1000000;

// Texts of one run are parted by an empty line.
constexpr char kTextSeparator[] = "\n\n";

struct GenerateOptions {
  std::string model;
  std::string topic;
  std::string target;
  Settings settings = defaultSettings;
  std::optional<std::uint32_t> seed;
  std::vector<std::string> corpora;
  bool lowerCase = false;
  bool json = false;
  std::int32_t count = 1;
  std::int32_t bestOf = 1;
};

// The line the tool has always written first, for scripts that read it.
std::u16string statusLine(const GeneratedText& result, const GenerateOptions& options) {
  switch (result.unknown) {
    case UnknownWords::Both:
      return u"Both Topic and Target words are unknown! Please check spelling or try different words\n";
    case UnknownWords::Topic:
      return u"Topic Word: Unknown! Please check spelling or try a different word";
    case UnknownWords::Target:
      return u"Target Word: Unkown! Please check spelling or try a different word";
    case UnknownWords::None:
      break;
  }
  const std::u16string topic = u"Topic Word: " + utf8ToUtf16(options.topic);
  if (result.mode == GenerationMode::RandomWalk) return u"Topic Word: Not specificed.";
  if (result.mode == GenerationMode::TopicWalk) return topic;
  return topic + u" --->  Target Word: " + utf8ToUtf16(options.target);
}

void printStatusLine(const std::u16string& status) {
  std::cerr << utf16ToUtf8(status);
  if (status.empty() || status.back() != u'\n') std::cerr << '\n';
}

// A link search that finds nothing writes no text: a failure a script must
// see, not an empty success.
bool foundNoLink(const GeneratedText& result) {
  return result.mode == GenerationMode::Linking && !result.unknownWord() && result.text.empty();
}

// The status line of an unknown word, with the known words closest to each
// word that is not a token appended on the same line. The look-up itself
// stays exact: scripts rely on it.
std::u16string withClosestWords(const Memory& memory, std::u16string status, const GenerateOptions& options) {
  if (!status.empty() && status.back() == u'\n') status.pop_back();
  for (const std::string& typed : {options.topic, options.target}) {
    const std::u16string word = utf8ToUtf16(typed);
    if (word.empty() || memory.findWord(word) != kNoNeuron) continue;
    const std::vector<std::u16string> closest = closestWords(memory, word);
    if (!closest.empty()) status += u" (closest known words to \"" + word + u"\": " + quotedWords(closest) + u")";
  }
  return status;
}

// Read as `train` reads them, then indexed as one corpus.
CorpusIndex indexCorpora(const GenerateOptions& options) {
  CorpusIndex index;
  for (const std::string& path : options.corpora) index.add(readCorpusOrFail(path, options.lowerCase));
  index.build();
  return index;
}

nlohmann::ordered_json copyAsJson(const CopiedRun& run) {
  nlohmann::ordered_json copy{{"length", run.length}, {"corpus_token", nullptr}, {"line", nullptr}};
  if (run.length > 0) {
    copy["corpus_token"] = run.corpusToken;
    copy["line"] = run.line;
  }
  return copy;
}

// {"text": ..., "tokens": [{"text": ..., "order": ...}, ...], "copy": {...}}
std::string passageAsJson(const Memory& memory, const GeneratedPassage& passage) {
  nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
  std::u16string text;
  for (std::size_t k = 0; k < passage.words.size(); ++k) {
    const std::u16string* token = memory.tokenOf(passage.words[k]);
    if (!token) continue;  // skipped by the text too
    text += *token;
    tokens.push_back({{"text", utf16ToUtf8(*token)}, {"order", passage.orders[k]}});
  }
  nlohmann::ordered_json line{{"text", utf16ToUtf8(text)}, {"tokens", std::move(tokens)}};
  if (passage.copy) line["copy"] = copyAsJson(passage.copy->longest);
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// {"draft": 1, "tokens": 201, "bits_per_token": 3.1, "kept": true}, one per
// draft before the kept text's passages; a draft that wrote nothing within
// the limits has no cost.
void printDrafts(const DraftedText& drafted) {
  for (std::size_t k = 0; k < drafted.drafts.size(); ++k) {
    const Draft& draft = drafted.drafts[k];
    nlohmann::ordered_json line{{"draft", k + 1}, {"tokens", draft.tokens}};
    line["bits_per_token"] = draft.eligible ? nlohmann::ordered_json(draft.bitsPerToken) : nullptr;
    line["kept"] = draft.eligible && k == drafted.kept;
    std::cout << line.dump() << '\n';
  }
}

void printText(const Memory& memory, const GenerateOptions& options, const GeneratedText& result,
               std::int32_t round) {
  if (options.json) {
    for (const GeneratedPassage& passage : result.passages) std::cout << passageAsJson(memory, passage) << '\n';
  } else {
    if (round > 0) std::cout << kTextSeparator;
    std::cout << utf16ToUtf8(result.text);
  }
  std::cout << std::flush;
}

// Why nothing was written: every walk, or every linked passage, copied
// more than the limit allows.
std::string copyLimitMessage(const GenerateOptions& options, const GeneratedText& result) {
  const std::string limit = "--max-copy " + std::to_string(options.settings.maxCopiedRun);
  const std::string shortest =
      " (the shortest longest copied run was " + std::to_string(result.shortestRefusedRun) + " tokens)";
  if (!options.topic.empty() && !options.target.empty())
    return "every one of the " + std::to_string(result.drawn) + " linked passages copied a run of more than " + limit +
           " tokens from the corpus" + shortest;
  return "none of " + std::to_string(result.drawn) + " walks kept to " + limit + ": each copied a longer run from the corpus" +
         shortest;
}

// Reports a text that failed and answers whether to write it: an unknown
// word, which the status line reported, answers false; no link, or nothing
// within the limit, throws.
bool reportOutcome(const GenerateOptions& options, const GeneratedText& result) {
  if (result.unknownWord()) return false;
  if (result.copyLimitUnmet) throw CommandFailure(copyLimitMessage(options, result));
  if (foundNoLink(result))
    throw CommandFailure("no link from the topic to the target was found within --max-search " +
                         std::to_string(options.settings.maxSearch));
  return true;
}

// Answers the exit code: 1 for an unknown word, reported by the status line.
int runGenerate(Memory& memory, const GenerateOptions& options) {
  loadModelOrFail(memory, options.model);
  const Settings& settings = options.settings;
  const std::optional<CorpusIndex> corpus =
      options.corpora.empty() ? std::nullopt : std::optional<CorpusIndex>(indexCorpora(options));
  RandomSources random;
  if (options.seed) random.seed(*options.seed);

  const GenerationOptions generation{.adventurous = settings.adventurous,
                                     .orders = options.json,
                                     .corpus = corpus ? &*corpus : nullptr};
  // The text ends where the walk ends, for scripts; on a terminal a newline
  // after it puts the prompt, or a later failure's message, on a line of its own.
  const bool onTerminal = !options.json && standardOutputIsTerminal();
  bool lineOpen = false;
  const auto endLine = [&lineOpen] {
    if (lineOpen) std::cout << '\n' << std::flush;
    lineOpen = false;
  };
  std::optional<TextScorer> scorer;
  if (options.bestOf > 1) scorer.emplace(draftScorer(memory));
  for (std::int32_t round = 0; round < options.count; ++round) {
    const DraftedText drafted = generateBestOf(memory, random, settings, utf8ToUtf16(options.topic),
                                               utf8ToUtf16(options.target), generation, options.bestOf,
                                               scorer ? &*scorer : nullptr);
    const GeneratedText& result = drafted.text;
    if (round == 0) {
      const std::u16string status = statusLine(result, options);
      printStatusLine(result.unknownWord() ? withClosestWords(memory, status, options) : status);
    }
    try {
      if (!reportOutcome(options, result)) {
        endLine();
        return 1;
      }
    } catch (const CommandFailure&) {
      endLine();
      throw;
    }
    if (options.json) printDrafts(drafted);
    printText(memory, options, result, round);
    lineOpen = onTerminal && !result.text.empty() && result.text.back() != u'\n';
  }
  endLine();
  return 0;
}

}  // namespace

void registerGenerateCommand(CLI::App& app, ModelSession& session, CommandOutcome& outcome) {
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
  generate->add_flag("--wide-attention", s.wideAttention,
                     "Weigh continuations whose token was among the last 64 tokens written 4 times as much");
  generate->add_option("--seed", options->seed,
                       "Seed every random source, for output that repeats run after run (with --count, the texts are "
                       "the successive draws after that seed)");
  generate->add_option("--count", options->count, "Texts to write (rounds of linked passages), parted by an empty line")
      ->check(CLI::Range(1, kMaxCount))
      ->capture_default_str();
  generate->add_option("--best-of", options->bestOf,
                       "Draw N texts (rounds of linked passages) and keep the most fluent, the lowest cost per token "
                       "with contexts of at most " + std::to_string(kDraftContextOrder) +
                           " tokens, among those within --max-copy")
      ->check(CLI::Range(1, kMaxDrafts))
      ->capture_default_str();
  CLI::Option* corpora =
      generate->add_option("--corpus", options->corpora,
                           "Corpus files, read as train reads them, to measure each passage's longest run copied "
                           "from them (shown with --json)");
  generate->add_flag("--lower-case", options->lowerCase, "Lower-case the --corpus files, as train --lower-case does")
      ->needs(corpora);
  generate->add_option("--max-copy", s.maxCopiedRun,
                       "Longest run of tokens a passage may copy from the --corpus files: a walk over it is drawn "
                       "again, up to " + std::to_string(kCopyTries) +
                           " walks; a linked passage over it is left out")
      ->check(CLI::Range(1, kMaxCopy))
      ->needs(corpora);
  generate->add_flag("--json", options->json,
                     "Write one JSON object per passage and line: text, tokens with the order of the context that "
                     "chose each, and the longest copied run with --corpus");
  generate->callback(
      [options, &session, &outcome] { outcome.exitCode = runGenerate(session.memory(), *options); });
}

}  // namespace corvane::cli
