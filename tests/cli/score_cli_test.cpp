/*
 * Checks the tool's `score` command with two memories trained once for the suite, one on Genesis
 * as written and one on its lower-cased text. One test scores a small text with the engine's
 * `TextScorer` and compares the figures with the printed row. The others give the command both
 * memories and check the layout, the rows per line and per file, and which memory is named best.
 * Genesis as written must win on its own text, whichever place its model has on the command line.
 */
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <vector>

#include "cli/cli_runner.h"
#include "engine/scoring.h"
#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::runCli;

// Empty lines inside the text are kept, but a final newline adds none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An empty field between two tabs is kept, so later fields keep their index.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// Two memories of the same book: Genesis as it is, and lower-cased, which
// knows capitalised text worse.
class ScoreCliTest : public ::testing::Test {
 protected:
  // Training twice is done once for all tests, and both results are kept for `SetUp` to check.
  // `dir_` has to be set first because `path()` builds on it. The small text has an empty second
  // line, which the test with `--lines` relies on.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("corvane-score-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    trained_ = runCli("train --out '" + path("genesis.mem") + "' '" + testing::genesisPath() + "'");
    lowered_ = runCli("train --lower-case --out '" + path("lower.mem") + "' '" + testing::genesisPath() + "'");
    std::ofstream(path("text.txt"), std::ios::binary)
        << "In the beginning God created the heaven and the earth.\n\nAnd Zebulun saw the Quixotic light.\n";
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    ASSERT_EQ(trained_.exitCode, 0) << trained_.err;
    ASSERT_EQ(lowered_.exitCode, 0) << lowered_.err;
  }
  static std::string path(const std::string& name) { return (dir_ / name).string(); }

  static inline fs::path dir_;
  static inline CliResult trained_, lowered_;
};

TEST_F(ScoreCliTest, TablePrintsTheFiguresOfTheEngine) {
  const CliResult result = runCli("score --model '" + path("genesis.mem") + "' '" + path("text.txt") + "'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = linesOf(result.out);
  // With one model and no `--lines` there is just the heading and one row for the file.
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0], "text\ttokens\tbytes\tcoverage\twalk bits/token\tbits/token\tbits/byte");
  const std::vector<std::string> row = fieldsOf(lines[1]);
  ASSERT_EQ(row.size(), 7u);
  EXPECT_EQ(row[0], path("text.txt"));

  Memory memory;
  loadMemory(memory, path("genesis.mem"));
  // Read from the same file the tool was given, so that both score the same text.
  const ReadCorpus read = readCorpusFile(path("text.txt"), false);
  const TextScore score = TextScorer(memory).score(read.corpus.toStrings());
  EXPECT_EQ(row[1], std::to_string(score.tokens));
  EXPECT_EQ(row[2], std::to_string(fs::file_size(path("text.txt"))));
  char expected[64];
  // The number of decimals belongs to the format: four for coverage and bits per byte, three for
  // bits per token.
  std::snprintf(expected, sizeof expected, "%.4f", score.walkCoverage());
  EXPECT_EQ(row[3], expected);
  std::snprintf(expected, sizeof expected, "%.3f", score.bitsPerToken());
  EXPECT_EQ(row[5], expected);
  std::snprintf(expected, sizeof expected, "%.4f", score.bitsPerByte());
  EXPECT_EQ(row[6], expected);
  EXPECT_EQ(score.unknownTokens, 2u);  // Zebulun is in Genesis; Quixotic and "\n\nAnd" are not
}

TEST_F(ScoreCliTest, JsonLinesPerLineAndFileWithEveryModel) {
  // The order of the `--model` options sets the index used in "models" and "best": 0 is Genesis as
  // written, 1 the lower-cased one.
  const CliResult result = runCli("score --model '" + path("genesis.mem") + "' --model '" + path("lower.mem") +
                                  "' --lines --json '" + path("text.txt") + "' '" + testing::genesisPath() + "'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<nlohmann::json> objects;
  for (const std::string& line : linesOf(result.out)) objects.push_back(nlohmann::json::parse(line));
  // Empty lines get no object, so this count fits only because Genesis has none. The total is 2
  // lines and 1 file for the small text, then Genesis's lines and 1 for its file.
  const std::size_t genesisLines = linesOf(testing::fileBytes(testing::genesisPath())).size();
  // text.txt: lines 1 and 3 (2 is empty), then the file; then Genesis's lines and the file.
  ASSERT_EQ(objects.size(), 3 + genesisLines + 1);
  EXPECT_EQ(objects[0]["line"], 1);
  EXPECT_EQ(objects[1]["line"], 3);
  // An object for a whole file is told from one for a line by having no "line" key.
  EXPECT_FALSE(objects[2].contains("line"));
  EXPECT_EQ(objects[2]["file"], path("text.txt"));
  for (const nlohmann::json& object : objects) {
    std::vector<std::string> keys;
    for (const auto& [key, _] : object.items()) keys.push_back(key);
    ASSERT_EQ(object["models"].size(), 2u);
    EXPECT_EQ(object["models"][0]["model"], path("genesis.mem"));
    EXPECT_EQ(object["models"][1]["model"], path("lower.mem"));
    for (const auto& model : object["models"]) {
      for (const char* key : {"walk_coverage", "walk_bits_per_token", "bits_per_token", "bits_per_byte"})
        EXPECT_TRUE(model.contains(key)) << key;
      EXPECT_GE(model["walk_coverage"].get<double>(), 0.0);
      EXPECT_LE(model["walk_coverage"].get<double>(), 1.0);
    }
    const double first = object["models"][0]["bits_per_byte"], second = object["models"][1]["bits_per_byte"];
    // Fewer bits per byte is better, and a tie goes to the model named first: 2.0 against 2.0
    // gives 0.
    EXPECT_EQ(object["best"], second < first ? 1 : 0);
    EXPECT_GT(object["bytes"].get<int>(), 0);
  }
  // The memory of the text as written knows its capitals best.
  EXPECT_EQ(objects.back()["best"], 0);
  EXPECT_EQ(objects.back()["file"], testing::genesisPath());
  // "In the beginning ..." as a line of its own.
  EXPECT_EQ(objects[0]["tokens"], tokenize(u"In the beginning God created the heaven and the earth.").size());
}

TEST_F(ScoreCliTest, SeveralModelsGetAColumnEachAndTheBestIsNamed) {
  // The models are given in the opposite order to the JSON test, so a tool that simply favoured
  // the first one would fail here.
  const CliResult result = runCli("score --model '" + path("lower.mem") + "' --model '" + path("genesis.mem") +
                                  "' --lines '" + testing::genesisPath() + "'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = linesOf(result.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "model 1: " + path("lower.mem"));
  EXPECT_EQ(lines[1], "model 2: " + path("genesis.mem"));
  // Three columns for the text, its tokens and its bytes, four for each of the two models and one
  // for the best make 12.
  EXPECT_EQ(fieldsOf(lines[2]).size(), 3u + 2 * 4 + 1);
  EXPECT_EQ(fieldsOf(lines[2]).back(), "best");
  EXPECT_EQ(fieldsOf(lines[3])[0], testing::genesisPath() + ":1");
  // The last row is the file as a whole, so its name comes without the ":1" kind of line number.
  EXPECT_EQ(fieldsOf(lines.back())[0], testing::genesisPath());
  // The table counts models from 1, as in its "model 2:" line, while the JSON counts them from 0.
  EXPECT_EQ(fieldsOf(lines.back()).back(), "2");
}

}  // namespace
}  // namespace corvane
