// corvane-cli score: how well one or more memories know texts. Per file,
// and per line with --lines, the walk's view (coverage and bits per token
// of what it could have written) and the smoothed cost (engine/scoring.h);
// with several models, which one knows the text best.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/model_session.h"
#include "engine/memory.h"
#include "engine/scoring.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"

namespace corvane::cli {

namespace {

struct ScoreOptions {
  std::vector<std::string> models;
  std::vector<std::string> files;
  bool lines = false;
  bool json = false;
};

// One text scored: a whole file, or one of its lines.
struct ScoredText {
  std::string file;
  std::optional<std::size_t> line;  // from 1
  std::vector<std::uint32_t> tokens;  // indices into the token texts of all texts
  std::vector<TextScore> scores;      // one per model, in the order given
};

// The token texts of every text read, each kept once.
class TokenTexts {
 public:
  std::uint32_t indexOf(const std::u16string& token) {
    const auto [place, added] = indices_.try_emplace(token, static_cast<std::uint32_t>(texts_.size()));
    if (added) texts_.push_back(token);
    return place->second;
  }
  const std::vector<std::u16string>& texts() const { return texts_; }

 private:
  std::unordered_map<std::u16string, std::uint32_t> indices_;
  std::vector<std::u16string> texts_;
};

// The file as train reads it, and with --lines each non-empty line on its
// own (without its line break), after the file.
void readTexts(const ScoreOptions& options, TokenTexts& tokenTexts, std::vector<ScoredText>& texts) {
  for (const std::string& path : options.files) {
    ReadCorpus read;
    try {
      read = readCorpusFile(path, false);
    } catch (const CorpusReadError& e) {
      throw CommandFailure(e.what());
    }
    ScoredText whole{path, std::nullopt, {}, {}};
    std::u16string text;
    for (std::size_t k = 0; k < read.corpus.size(); ++k) {
      whole.tokens.push_back(tokenTexts.indexOf(read.corpus[k]));
      if (options.lines) text += read.corpus[k];
    }
    std::size_t number = 0;
    for (std::size_t start = 0; options.lines && start < text.size(); ++number) {
      std::size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      if (end > start) {
        ScoredText line{path, number + 1, {}, {}};
        for (const std::u16string& token : tokenize(std::u16string_view(text).substr(start, end - start)))
          line.tokens.push_back(tokenTexts.indexOf(token));
        texts.push_back(std::move(line));
      }
      start = end + 1;
    }
    texts.push_back(std::move(whole));
  }
}

void scoreWith(const Memory& model, const TokenTexts& tokenTexts, std::vector<ScoredText>& texts) {
  const TextScorer scorer(model);
  std::vector<NeuronId> wordOf;
  wordOf.reserve(tokenTexts.texts().size());
  for (const std::u16string& token : tokenTexts.texts()) wordOf.push_back(model.findWord(token));
  std::vector<NeuronId> words;
  std::vector<std::u16string_view> views;
  for (ScoredText& text : texts) {
    words.clear();
    views.clear();
    for (std::uint32_t token : text.tokens) {
      words.push_back(wordOf[token]);
      views.push_back(tokenTexts.texts()[token]);
    }
    text.scores.push_back(scorer.score(words, views));
  }
}

// The model that spends the fewest bits per byte on the text, the first of equals.
std::size_t bestModel(const ScoredText& text) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < text.scores.size(); ++k)
    if (text.scores[k].bitsPerByte() < text.scores[best].bitsPerByte()) best = k;
  return best;
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string labelOf(const ScoredText& text) {
  return text.line ? text.file + ":" + std::to_string(*text.line) : text.file;
}

// Tab-separated, a header first; with several models the columns of each
// carry its number, and the models are named above the table.
void printTable(const ScoreOptions& options, const std::vector<ScoredText>& texts) {
  const bool several = options.models.size() > 1;
  if (several)
    for (std::size_t k = 0; k < options.models.size(); ++k)
      std::cout << "model " << k + 1 << ": " << options.models[k] << '\n';
  std::cout << "text\ttokens\tbytes";
  for (std::size_t k = 0; k < options.models.size(); ++k) {
    const std::string number = several ? " " + std::to_string(k + 1) : "";
    std::cout << "\tcoverage" << number << "\twalk bits/token" << number << "\tbits/token" << number << "\tbits/byte"
              << number;
  }
  std::cout << (several ? "\tbest\n" : "\n");
  for (const ScoredText& text : texts) {
    std::cout << labelOf(text) << '\t' << text.scores.front().tokens << '\t' << text.scores.front().bytes;
    for (const TextScore& score : text.scores) {
      const std::optional<double> walkBits = score.walkBitsPerToken();
      std::cout << '\t' << fixed(score.walkCoverage(), 4) << '\t' << (walkBits ? fixed(*walkBits, 3) : "-") << '\t'
                << fixed(score.bitsPerToken(), 3) << '\t' << fixed(score.bitsPerByte(), 4);
    }
    if (several) std::cout << '\t' << bestModel(text) + 1;
    std::cout << '\n';
  }
}

void printJsonLines(const ScoreOptions& options, const std::vector<ScoredText>& texts) {
  for (const ScoredText& text : texts) {
    nlohmann::ordered_json line{{"file", text.file}};
    if (text.line) line["line"] = *text.line;
    line["tokens"] = text.scores.front().tokens;
    line["bytes"] = text.scores.front().bytes;
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < text.scores.size(); ++k) {
      const TextScore& score = text.scores[k];
      const std::optional<double> walkBits = score.walkBitsPerToken();
      models.push_back({{"model", options.models[k]},
                        {"walk_coverage", score.walkCoverage()},
                        {"walk_bits_per_token", walkBits ? nlohmann::ordered_json(*walkBits) : nullptr},
                        {"bits_per_token", score.bitsPerToken()},
                        {"bits_per_byte", score.bitsPerByte()}});
    }
    line["models"] = std::move(models);
    line["best"] = bestModel(text);
    std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
}

void runScore(Memory& model, const ScoreOptions& options) {
  TokenTexts tokenTexts;
  std::vector<ScoredText> texts;
  readTexts(options, tokenTexts, texts);
  for (const std::string& path : options.models) {
    loadModelOrFail(model, path);
    scoreWith(model, tokenTexts, texts);
  }
  if (options.json)
    printJsonLines(options, texts);
  else
    printTable(options, texts);
}

}  // namespace

void registerScoreCommand(CLI::App& app, ModelSession& session) {
  auto options = std::make_shared<ScoreOptions>();
  CLI::App* score = app.add_subcommand(
      "score", "How well memories know texts: the walk's coverage and a smoothed cost in bits per token and byte");
  score->add_option("--model", options->models, "Memory file to score with (repeat it to compare several)")
      ->required()
      ->allow_extra_args(false);
  score->add_flag("--lines", options->lines, "Also score each non-empty line on its own, before its file");
  score->add_flag("--json", options->json,
                  "Write one JSON object per file (and line) instead of a table: file, line, tokens, bytes, each "
                  "model's figures and the best one's index");
  score->add_option("file", options->files, "Text files, read as train reads them")->required();
  score->callback([options, &session] { runScore(session.memory(), *options); });
}

}  // namespace corvane::cli
