// corvane-cli corpus on fixtures whose figures are counted by hand.
#include "test_support.h"

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "cli/cli_runner.h"
#include "persistence/corpus_reader.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::runCli;
using namespace std::string_literals;

// "The cat sat.\nThe dog, the cat!\n" once its line ends are joined: 31
// bytes in 2 lines, 16 tokens ("The", " ", "cat", " ", "sat", ".", "\nThe",
// " ", "dog", ",", " ", "the", " ", "cat", "!", "\n"), 11 of them distinct,
// 10 lower-cased ("The" is "the"; "\nThe" stays apart). Training can make
// a word neuron per distinct token and two more per token after the first:
// 11 + 2 * 15 = 41.
const std::string kCats = "The cat sat.\r\nThe dog, the cat!";
// Latin-1, no line end: "café", " ", "naïve\n".
const std::string kLatin = "caf\xE9 na\xEFve";

using Figures = std::map<std::string, std::string>;

// The blocks of "name: value" lines, one per file (and the total).
std::vector<Figures> blocksOf(const std::string& out) {
  std::vector<Figures> blocks(1);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    const std::size_t colon = line.find(": ");
    blocks.back()[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return blocks;
}

void expectFigures(const Figures& shown, const Figures& expected) {
  for (const auto& [name, value] : expected) EXPECT_EQ(shown.count(name) ? shown.at(name) : "(none)", value) << name;
}

class CorpusCliTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.path() / name, std::ios::binary) << bytes;
    return folder_.file(name);
  }
  testing::TestFolder folder_{"corvane-corpus-cli"};
};

TEST_F(CorpusCliTest, FiguresOfEachFileAreTheOnesCountedByHand) {
  const struct {
    const char* name;
    std::string bytes;
    const char* options;
    Figures expected;
  } cases[] = {
      {"cats.txt", kCats, "",
       {{"encoding", "UTF-8"}, {"bytes", "31"}, {"lines", "2"}, {"tokens", "16"}, {"distinct_tokens", "11"},
        {"training_neurons_at_most", "41"}}},
      {"cats.txt", kCats, "--lower-case ", {{"tokens", "16"}, {"distinct_tokens", "10"}, {"training_neurons_at_most", "40"}}},
      {"latin.txt", kLatin, "",
       {{"encoding", "Latin-1 (not valid UTF-8)"}, {"bytes", "10"}, {"lines", "1"}, {"tokens", "3"},
        {"distinct_tokens", "3"}, {"training_neurons_at_most", "7"}}},
      {"utf16.txt", "\xFF\xFE" "a\0 \0b\0\r\0\n\0"s, "",
       {{"encoding", "UTF-16 LE with byte-order mark"}, {"bytes", "12"}, {"lines", "1"}, {"tokens", "3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.options);
    const std::string file = write(c.name, c.bytes);
    const auto result = runCli("corpus " + std::string(c.options) + "'" + file + "'");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<Figures> blocks = blocksOf(result.out);
    ASSERT_EQ(blocks.size(), 1u) << result.out;
    expectFigures(blocks[0], c.expected);
    EXPECT_EQ(blocks[0].at("file"), file);
    EXPECT_TRUE(std::regex_match(blocks[0].at("read_seconds"), std::regex("[0-9]+\\.[0-9]{3}")));
    EXPECT_TRUE(std::regex_match(blocks[0].at("read_mb_per_second"), std::regex("[0-9]+\\.[0-9]")));
    EXPECT_GT(std::stoull(blocks[0].at("training_bytes_at_most")), 0u);
  }
}

// The distinct tokens of the total are those of all files together (the
// space is in both), and training takes each file's first token as the
// start of a walk.
TEST_F(CorpusCliTest, SeveralFilesEndWithTheirTotal) {
  const std::string cats = write("cats.txt", kCats);
  const std::string latin = write("latin.txt", kLatin);
  const auto result = runCli("corpus '" + cats + "' '" + latin + "' '" + cats + "'");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<Figures> blocks = blocksOf(result.out);
  ASSERT_EQ(blocks.size(), 4u) << result.out;
  expectFigures(blocks[3], {{"file", "(all 3 files)"}, {"encoding", "(none)"}, {"bytes", "72"}, {"lines", "5"},
                            {"tokens", "35"}, {"distinct_tokens", "13"},
                            {"training_neurons_at_most", std::to_string(13 + 2 * (15 + 2 + 15))}});

  const auto json = runCli("corpus --json '" + cats + "' '" + latin + "'");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::regex object("\\{\"file\": \"[^\"]*cats.txt\", \"encoding\": \"UTF-8\", \"bytes\": 31, \"lines\": 2, "
                          "\"tokens\": 16, \"distinct_tokens\": 11, \"training_neurons_at_most\": 41, ");
  EXPECT_TRUE(std::regex_search(json.out, object)) << json.out;
  EXPECT_NE(json.out.find("{\"file\": \"(all 2 files)\", \"bytes\": 41, \"lines\": 3, \"tokens\": 19, "
                          "\"distinct_tokens\": 13, "),
            std::string::npos)
      << json.out;
  EXPECT_TRUE(json.out.starts_with("[\n  {")) << json.out;
  EXPECT_TRUE(json.out.ends_with("}\n]\n")) << json.out;
}

// What the bound promises, on a real corpus.
TEST_F(CorpusCliTest, TrainingStaysWithinTheBound) {
  const std::string genesis = "'" + testing::genesisPath() + "'";
  const auto corpus = runCli("corpus " + genesis);
  ASSERT_EQ(corpus.exitCode, 0) << corpus.err;
  ASSERT_EQ(runCli("train --out '" + folder_.file("g.mem") + "' " + genesis).exitCode, 0);
  const auto info = runCli("info --json --model '" + folder_.file("g.mem") + "'");
  const std::regex neuronsLine("\"neurons\": ([0-9]+)");
  std::smatch neurons;
  ASSERT_TRUE(std::regex_search(info.out, neurons, neuronsLine)) << info.out;
  EXPECT_LE(std::stoull(neurons[1]), std::stoull(blocksOf(corpus.out)[0].at("training_neurons_at_most")));
}

// Refused and unreadable files fail as train fails on them: exit 1 and the
// same one line.
TEST_F(CorpusCliTest, BadFilesAreReportedAsTrainReportsThem) {
  const std::string huge = write("huge.txt", "x");
  fs::resize_file(huge, kMaxCorpusBytes + 1);
  const std::string files[] = {folder_.file("absent.txt"), write("empty.txt", ""),
                               write("program.txt", "\x7f" "ELF\x02\x01\x01\0\0\0 and some text"s), huge,
                               folder_.path().string(), "/dev/zero"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto corpus = runCli("corpus '" + file + "'");
    const auto train = runCli("train --out '" + folder_.file("x.mem") + "' '" + file + "'");
    EXPECT_EQ(corpus.exitCode, 1);
    EXPECT_EQ(corpus.out, "");
    EXPECT_EQ(corpus.err, train.err);
    EXPECT_EQ(std::count(corpus.err.begin(), corpus.err.end(), '\n'), 1) << corpus.err;
  }
}

}  // namespace
}  // namespace corvane
