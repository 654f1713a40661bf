// corvane-cli next: the words a memory would write next after a text, with
// the walk's chance of picking each; with --json, one JSON object.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "engine/memory.h"
#include "engine/memory_makeup.h"
#include "engine/next_words.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "engine/walk.h"

namespace corvane::cli {

namespace {

// The range check on --top applies this bound while the command line is parsed, so runNext hands
// the number on without checking it again.
constexpr std::size_t kMaxTop = 1000000;

struct NextOptions {
  std::string model;
  std::string text;
  std::size_t top = 10;
  bool wideAttention = false;
  bool json = false;
};

// Takes a fraction, not a percentage: 0.1234 gives "12.34%". A chance below 0.00005 comes out as
// "0.00%", while the JSON output carries the number unrounded.
std::string percent(double chance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * chance);
  return text;
}

std::string continuations(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " continuation" : " continuations");
}

// A neuron without a token gives an empty string instead of being skipped, so the table keeps a
// row, and the JSON arrays an entry, for each neuron they were given.
std::u16string tokenText(const Memory& model, NeuronId word) {
  const std::u16string* token = model.tokenOf(word);
  return token ? *token : std::u16string();
}

// Why there is no context: the text is empty, or its last token unknown.
std::string noContextLine(const std::string& text) {
  // Held in a named string because last is a view that is still read after forEachToken has
  // returned; a temporary would be gone by then.
  const std::u16string units = utf8ToUtf16(text);
  std::u16string_view last;
  // Each token overwrites the one before, which leaves the final one. If no token is reported,
  // last stays empty, and that is what picks the message below.
  forEachToken(std::u16string_view(units), [&](std::u16string_view token) { last = token; });
  const std::string why =
      last.empty() ? "the text is empty" : "the memory has never seen " + quotedTokens(std::u16string(last));
  return "no context: " + why + ", so the walk would start from a topic word\n";
}

// name: value lines about the context, then one tab-separated line per
// continuation under a heading line.
void printTable(const Memory& model, const NextWords& next, const NextOptions& options) {
  if (next.context == kNoNeuron) {
    std::cout << noContextLine(options.text);
    return;
  }
  std::cout << "context: " << quotedTokens(decodeTokens(model, next.tokens)) << '\n'
            << "order: " << next.tokens.size() << '\n'
            << "matched: " << next.matched << '\n'
            << "continuations: " << next.continuationCount;
  // Says that the list was cut: with --top 10 and 25 continuations the line reads "continuations:
  // 25 (the likeliest 10 below)".
  if (next.continuations.size() < next.continuationCount)
    std::cout << " (the likeliest " << next.continuations.size() << " below)";
  std::cout << '\n';
  // The parenthesis opened after the tokens is closed by whichever branch follows. A context
  // without links has nothing to continue with, so the line says that the walk ends there instead
  // of giving a count of 0.
  if (next.adventurous) {
    const NeuronId to = next.adventurous->context;
    std::cout << "adventurous: backs off with chance " << percent(next.adventurous->chance) << " to "
              << quotedTokens(decodeTokens(model, neuronTokens(model, to))) << " (order " << model.at(to).order;
    if (model.at(to).links.count == 0)
      std::cout << "), where the walk ends\n";
    else
      std::cout << ", " << continuations(model.at(to).links.count) << ")\n";
  }
  // Without continuations the heading line is left out too, so a heading is never printed over an
  // empty table.
  if (next.continuationCount == 0) return;
  std::cout << "chance\tactivation\torder\ttoken\n";
  for (const NextWord& word : next.continuations)
    std::cout << percent(word.chance) << '\t' << word.activation << '\t' << word.order << '\t'
              << quotedTokens(tokenText(model, word.word)) << '\n';
}

nlohmann::ordered_json tokensAsJson(const Memory& model, const std::vector<NeuronId>& words) {
  nlohmann::ordered_json tokens = nlohmann::ordered_json::array();
  for (NeuronId word : words) tokens.push_back(utf16ToUtf8(tokenText(model, word)));
  return tokens;
}

// {"context": {"tokens": [...], "order": N, "matched": K, "continuation_count": C},
//  "continuations": [{"token": ..., "chance": ..., "activation": ..., "order": ...}, ...]}
// and, where the adventurous walk may leave the context, "adventurous": {...}.
void printJson(const Memory& model, const NextWords& next) {
  // Both keys are present from the start, so a reader finds "context" as null when there is none,
  // and "continuations" as an array even when it is empty.
  nlohmann::ordered_json object{{"context", nullptr}, {"continuations", nlohmann::ordered_json::array()}};
  if (next.context != kNoNeuron)
    object["context"] = {{"tokens", tokensAsJson(model, next.tokens)},
                         {"order", next.tokens.size()},
                         {"matched", next.matched},
                         {"continuation_count", next.continuationCount}};
  for (const NextWord& word : next.continuations)
    object["continuations"].push_back({{"token", utf16ToUtf8(tokenText(model, word.word))},
                                       {"chance", word.chance},
                                       {"activation", word.activation},
                                       {"order", word.order}});
  // Unlike "context", this key is absent rather than null when it does not apply, so readers must
  // test for it.
  if (next.adventurous) {
    const NeuronId to = next.adventurous->context;
    object["adventurous"] = {{"chance", next.adventurous->chance},
                             {"tokens", tokensAsJson(model, neuronTokens(model, to))},
                             {"order", model.at(to).order},
                             {"continuation_count", model.at(to).links.count}};
  }
  // An indent of -1 keeps the object on one line. With the replace handler, a token that is not
  // valid UTF-8 is written with replacement characters; the default handler would throw instead.
  std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void runNext(Memory& model, const NextOptions& options) {
  loadModelOrFail(model, options.model);
  // The UTF-16 text is a temporary that lasts only until this statement ends, so the result must
  // not refer to it. noContextLine converts the text again for that reason.
  const NextWords next = nextWords(model, std::u16string_view(utf8ToUtf16(options.text)),
                                   NextWordsOptions{.wideAttention = options.wideAttention, .limit = options.top});
  if (options.json)
    printJson(model, next);
  else
    printTable(model, next, options);
}

}  // namespace

void registerNextCommand(CLI::App& app, ModelSession& session) {
  // CLI11 writes the parsed values through references into this object after this function has
  // returned. The callback's copy of the pointer keeps it alive until then.
  auto options = std::make_shared<NextOptions>();
  CLI::App* next = app.add_subcommand(
      "next", "Print the context the walk would be in after a text and the words it could write next, with the "
              "walk's chance of picking each");
  next->add_option("--model", options->model, "Memory file to read")->required();
  next->add_option("--top", options->top, "Print the N likeliest continuations")
      ->check(CLI::Range(std::size_t{1}, kMaxTop))
      ->capture_default_str();
  next->add_flag("--wide-attention", options->wideAttention,
                 "Give the chances of a walk with wide attention, the text's last " + std::to_string(kRecentTokens) +
                     " tokens being the recent ones");
  next->add_flag("--json", options->json, "Print one JSON object: the context and the continuations");
  next->add_option("text", options->text, "The text written so far (one argument: quote it)")->required();
  // Runs inside app.parse, so an exception thrown here reaches the handlers around that call. No
  // CommandOutcome is passed in, so a text without a context does not alter the exit code.
  next->callback([options, &session] { runNext(session.memory(), *options); });
}

}  // namespace corvane::cli
