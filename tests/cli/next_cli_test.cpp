/*
 * Runs the tool's `next` command against a memory trained once on Genesis and checks the printed
 * table, the JSON and the error messages. The suite trains the model file first. Each test then
 * loads that same file into `memory`, asks `nextWords` about the same text, and builds from the
 * answer the output the tool must print. Other tests compare with literal output or messages
 * instead, so that a change made alike in the engine and the tool still shows.
 */
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "cli/cli_runner.h"
#include "engine/memory_makeup.h"
#include "engine/next_words.h"
#include "engine/walk.h"
#include "engine/text_encoding.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::runCli;

// One Genesis model, trained by the tool itself, for the whole suite; the
// engine reads the same file to say what the tool must print.
class NextCliTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. `dir_` must be set before `model()` is called, since the
  // path is built from it. The outcome of training is only stored here; `SetUp` asserts on it, so
  // every test stops with the tool's own error text if training failed.
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("corvane-next-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    trained_ = runCli("train --out '" + model() + "' '" + testing::genesisPath() + "'");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    ASSERT_EQ(trained_.exitCode, 0) << trained_.err;
    // GoogleTest builds a new fixture object for each test, so the file is read again into a fresh
    // `memory` while the training itself is shared.
    loadMemory(memory, model());
  }

  static std::string model() { return (dir_ / "genesis.mem").string(); }
  // `text` goes in single quotes: it must hold none.
  static CliResult next(const std::string& options, const std::string& text) {
    // The `--` ends the options, so the text is taken as the positional argument even if it begins
    // with a dash. The quotes keep an empty text, or one with spaces, a single argument.
    return runCli("next --model '" + model() + "' " + options + " -- '" + text + "'");
  }

  static inline fs::path dir_;
  static inline CliResult trained_;
  Memory memory;
};

// A final newline adds no empty line at the end, and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Rebuilds the table's chance column: 0.1 becomes "10.00%" and 1 becomes "100.00%".
std::string percent(double chance) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * chance);
  return text;
}

// As the tool quotes tokens: in double quotes, with \n, \r, \t, \" and \\ escaped.
std::string quoted(const std::u16string& tokens) {
  std::string out = "\"";
  // Working on single UTF-8 bytes is enough: the bytes of a multi-byte character all lie above the
  // ASCII range, so none can match a case and they pass through unchanged.
  for (const char c : utf16ToUtf8(tokens)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// `word` must be the id of a neuron that has a token, as the result of the lookup is dereferenced
// directly.
std::u16string tokenOf(const Memory& memory, NeuronId word) { return *memory.tokenOf(word); }

// Shared by the table test and the JSON test. Each text must lead to a context, which the table
// test asserts, so each has to end in a token the memory knows. Texts without a context have a
// test of their own below.
const char* const kTexts[] = {
    "In the beginning God created the heaven",
    "God said, Let",
    "And the LORD God ",
    "unto Abram, and",
    "the Zyzzyva God",  // an unknown token, and the reading starts afresh
    " ",                // a space goes on with any word: more than the ten shown
    "light and darkness; God ",  // wide attention favours "and"
};

TEST_F(NextCliTest, TheTableIsTheEnginesLookUp) {
  for (const char* text : kTexts) {
    for (const bool wideAttention : {false, true}) {
      SCOPED_TRACE(std::string(text) + (wideAttention ? " (wide attention)" : ""));
      const CliResult result = next(wideAttention ? "--wide-attention" : "", text);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.err, "");
      // The command gets no `--top` here, so the limit of 10 stands for the number of rows it
      // prints by default.
      const NextWords expected =
          nextWords(memory, utf8ToUtf16(text), NextWordsOptions{.wideAttention = wideAttention, .limit = 10});
      // Stops the test here, because the expected table below is built from the context's tokens.
      ASSERT_NE(expected.context, kNoNeuron);
      std::string table = "context: " + quoted(decodeTokens(memory, expected.tokens)) + "\n" +
                          "order: " + std::to_string(expected.tokens.size()) + "\n" +
                          "matched: " + std::to_string(expected.matched) + "\n" +
                          "continuations: " + std::to_string(expected.continuationCount);
      // `continuationCount` counts beyond the limit while `continuations` is cut to it. With
      // exactly 10 nothing is cut and the note is left out; with 11 it appears.
      if (expected.continuationCount > 10) table += " (the likeliest 10 below)";
      table += "\n";
      // The line is printed only when the engine offers a context to back off to. The wording
      // follows that context's number of links: 0 gives "), where the walk ends", 1 gives ", 1
      // continuation)" and 2 gives ", 2 continuations)".
      if (expected.adventurous) {
        const NeuronId to = expected.adventurous->context;
        const std::size_t there = memory.linksOf(to).size();
        table += "adventurous: backs off with chance 10.00% to " +
                 quoted(decodeTokens(memory, neuronTokens(memory, to))) + " (order " +
                 std::to_string(memory.at(to).order) +
                 (there == 0 ? "), where the walk ends\n"
                             : ", " + std::to_string(there) + (there == 1 ? " continuation)\n" : " continuations)\n"));
      }
      table += "chance\tactivation\torder\ttoken\n";
      for (const NextWord& word : expected.continuations)
        table += percent(word.chance) + "\t" + std::to_string(word.activation) + "\t" + std::to_string(word.order) +
                 "\t" + quoted(tokenOf(memory, word.word)) + "\n";
      // The whole output is compared at once, so the order of lines, the tabs and the final
      // newline count as much as the figures.
      EXPECT_EQ(result.out, table);
    }
  }
}

// A whole answer, byte for byte: "Let" goes on only with a space, and the
// adventurous walk's coin leads back to the word itself.
TEST_F(NextCliTest, ATableOfOneContinuation) {
  const CliResult result = next("", "God said, Let");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "context: \" said, Let\"\n"
            "order: 5\n"
            "matched: 5\n"
            "continuations: 1\n"
            "adventurous: backs off with chance 10.00% to \"Let\" (order 1, 1 continuation)\n"
            "chance\tactivation\torder\ttoken\n"
            "100.00%\t14\t6\t\" \"\n");
}

TEST_F(NextCliTest, TopCountsTheRowsAndTheySortByChanceThenActivation) {
  // The text has more than ten continuations, as asserted below, so 1, 3 and 10 must give exactly
  // that many rows. The large value covers a request that may exceed what there is, where the row
  // count stops at the number of continuations.
  for (const std::size_t top : {1, 3, 10, 5000}) {
    for (const bool wideAttention : {false, true}) {
      const CliResult result =
          next("--top " + std::to_string(top) + (wideAttention ? " --wide-attention" : ""), "light and darkness; God ");
      ASSERT_EQ(result.exitCode, 0) << result.err;
      const std::vector<std::string> all = lines(result.out);
      // The heading is searched for because the optional "adventurous" line before it shifts its
      // position.
      const auto heading = std::find(all.begin(), all.end(), "chance\tactivation\torder\ttoken");
      ASSERT_NE(heading, all.end()) << result.out;
      std::vector<std::pair<double, long>> rows;
      for (auto line = heading + 1; line != all.end(); ++line) {
        std::istringstream cells(*line);
        double chance = 0;
        long activation = 0;
        char percentSign = 0;
        // Reading the row "100.00%\t14\t6" gives 100 for the chance, lets the single character
        // take the percent sign, skips the tab and gives 14 for the activation.
        cells >> chance >> percentSign >> activation;
        rows.emplace_back(chance, activation);
      }
      // The fourth line holds the count. `stoul` stops at the first character that is not a digit,
      // so the note "(the likeliest 10 below)" after the number does no harm.
      const std::size_t count = std::stoul(all[3].substr(std::string("continuations: ").size()));
      ASSERT_GT(count, 10u) << result.out;
      EXPECT_EQ(rows.size(), std::min(top, count)) << result.out;
      // Chances are compared as printed, with two decimals. Rows whose chances print alike must
      // therefore not rise in activation. A single row has no neighbour and passes without a
      // comparison.
      for (std::size_t k = 1; k < rows.size(); ++k)
        EXPECT_TRUE(rows[k - 1].first > rows[k].first ||
                    (rows[k - 1].first == rows[k].first && rows[k - 1].second >= rows[k].second))
            << result.out;
    }
  }
}

TEST_F(NextCliTest, JsonHoldsTheContextAndItsContinuations) {
  for (const char* text : kTexts) {
    for (const bool wideAttention : {false, true}) {
      SCOPED_TRACE(std::string(text) + (wideAttention ? " (wide attention)" : ""));
      // 1000000 is the largest value `--top` accepts, chosen so that no continuation is cut off
      // and the chances can add up to 1.
      const CliResult result = next(std::string("--json --top 1000000") + (wideAttention ? " --wide-attention" : ""), text);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      ASSERT_FALSE(result.out.empty());
      // The first newline must also be the last character, which proves that there is exactly one
      // line and that it is ended.
      EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line";
      const nlohmann::json object = nlohmann::json::parse(result.out);
      const NextWords expected = nextWords(memory, utf8ToUtf16(text), NextWordsOptions{.wideAttention = wideAttention});

      const nlohmann::json& context = object.at("context");
      std::vector<std::string> tokens;
      for (const NeuronId word : expected.tokens) tokens.push_back(utf16ToUtf8(tokenOf(memory, word)));
      EXPECT_EQ(context.at("tokens").get<std::vector<std::string>>(), tokens);
      EXPECT_EQ(context.at("order").get<std::size_t>(), expected.tokens.size());
      EXPECT_EQ(context.at("matched").get<std::size_t>(), expected.matched);
      EXPECT_EQ(context.at("continuation_count").get<std::size_t>(), expected.continuationCount);

      const nlohmann::json& continuations = object.at("continuations");
      ASSERT_EQ(continuations.size(), expected.continuations.size());
      double chances = 0;
      for (std::size_t k = 0; k < continuations.size(); ++k) {
        const NextWord& word = expected.continuations[k];
        EXPECT_EQ(continuations[k].at("token").get<std::string>(), utf16ToUtf8(tokenOf(memory, word.word)));
        // The doubles are compared exactly, so the JSON must carry enough digits for the value to
        // survive being printed and parsed again.
        EXPECT_EQ(continuations[k].at("chance").get<double>(), word.chance) << "printed to the last digit";
        EXPECT_EQ(continuations[k].at("activation").get<std::int32_t>(), word.activation);
        EXPECT_EQ(continuations[k].at("order").get<std::int32_t>(), word.order);
        chances += word.chance;
      }
      // The small tolerance allows only for rounding while the chances are added up.
      EXPECT_NEAR(chances, 1.0, 1e-12);

      // Without a context to back off to, the key is missing altogether rather than null.
      EXPECT_EQ(object.contains("adventurous"), expected.adventurous.has_value());
      if (expected.adventurous) {
        const nlohmann::json& leave = object.at("adventurous");
        const NeuronId to = expected.adventurous->context;
        EXPECT_EQ(leave.at("chance").get<double>(), kAdventurousChance);
        EXPECT_EQ(leave.at("order").get<std::int32_t>(), memory.at(to).order);
        EXPECT_EQ(leave.at("continuation_count").get<std::size_t>(), memory.linksOf(to).size());
        EXPECT_EQ(leave.at("tokens").size(), static_cast<std::size_t>(memory.at(to).order));
      }
    }
  }
}

// The walk would start from a topic word: no context, and no failure.
TEST_F(NextCliTest, NoContextIsSaidPlainly) {
  // An unknown token at the end leaves no context, unlike "the Zyzzyva God" above, where a known
  // token follows it. A tab does not split words as a space does, so "beginning\tGod" is looked up
  // and reported as one token, with the tab escaped in the message.
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"", "no context: the text is empty, so the walk would start from a topic word\n"},
      {"God Zyzzyva", "no context: the memory has never seen \"Zyzzyva\", so the walk would start from a topic word\n"},
      {"In the beginning\tGod",
       "no context: the memory has never seen \"beginning\\tGod\", so the walk would start from a topic word\n"},
  };
  for (const auto& row : cases) {
    // Neither option may change the answer, as there are no rows for it to act on.
    for (const std::string options : {"", "--wide-attention --top 3"}) {
      const CliResult table = next(options, row.text);
      EXPECT_EQ(table.exitCode, 0) << table.err;
      EXPECT_EQ(table.out, row.line);
      EXPECT_EQ(table.err, "");
      const CliResult json = next(options + " --json", row.text);
      EXPECT_EQ(json.exitCode, 0) << json.err;
      // In JSON the reason is not given: the context is null, the list is empty and there is no
      // "adventurous" key.
      EXPECT_EQ(json.out, "{\"context\":null,\"continuations\":[]}\n");
    }
  }
}

TEST_F(NextCliTest, BadRequestsFailWithTheRightExitCode) {
  const std::string corrupt = (dir_ / "corrupt.mem").string();
  // The length of 11 is passed because the string holds zero bytes, which would otherwise end it
  // after the first byte. The first eight bytes read as the little-endian count 5; at two bytes a
  // unit that needs 10 bytes, but only the 3 of "abc" follow, just as the expected message says.
  // The temporary stream is closed at the end of the statement, before the tool reads the file.
  std::ofstream(corrupt, std::ios::binary) << std::string("\x05\0\0\0\0\0\0\0abc", 11);
  const std::string genesis = "--model '" + model() + "' ";
  // Exit code 1 stands for a model that cannot be loaded, 2 for a command line that is refused.
  // The values 0 and 1000001 lie just outside each end of the range of `--top`.
  const struct {
    std::string arguments;
    int exitCode;
    std::string err;  // the whole of it, or with exit code 2 its first line
  } cases[] = {
      {"next --model '" + corrupt + "' God", 1,
       "corvane-cli: cannot load model '" + corrupt + "': '" + corrupt +
           "' is not a valid memory file: name count 5 needs 10 bytes, file has 3 left at offset 0\n"},
      {"next --model '" + (dir_ / "absent.mem").string() + "' God", 1, "corvane-cli: cannot load model '"},
      {"next God", 2, "--model is required"},
      {"next " + genesis, 2, "text is required"},
      {"next " + genesis + "God said", 2, "The following argument was not expected: said"},
      {"next " + genesis + "--top 0 God", 2, "--top: Value 0 not in range 1 to 1000000"},
      {"next " + genesis + "--top 1000001 God", 2, "--top: Value 1000001 not in range 1 to 1000000"},
      {"next " + genesis + "--top many God", 2, "many"},
      {"next " + genesis + "--wide-atention God", 2,
       "corvane-cli: unknown option '--wide-atention'; did you mean '--wide-attention'?"},
  };
  for (const auto& row : cases) {
    const CliResult result = runCli(row.arguments);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.arguments;
    // Only an expected text with exit code 1 that ends in a newline is compared whole. The row for
    // the absent file ends at an opening quote, so it is searched for within the output, like the
    // rows with exit code 2. `back()` needs every expected text to be non-empty.
    if (row.exitCode == 1 && row.err.back() == '\n')
      EXPECT_EQ(result.err, row.err);
    else
      EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
    // A failed request prints nothing on standard output, so a caller who reads it never gets half
    // an answer.
    EXPECT_EQ(result.out, "") << row.arguments;
  }
}

}  // namespace
}  // namespace corvane
