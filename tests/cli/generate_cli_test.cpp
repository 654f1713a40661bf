/*
 * Runs the tool's generate command and checks its exit code, stdout and stderr against the engine
 * called in-process, against stored golden files, or against literal messages. The model is
 * trained once by the tool itself and then shared through static members, while every test gets
 * its own memory, settings and random source for the in-process side. Where the engine supplies
 * the expected text, the order matters: load the model, set the settings, seed, then generate,
 * since generating draws from the random source. JSON output is parsed back into passages, whose
 * copied runs are checked by plain search over the corpus tokens.
 */
#include "test_support.h"

#include <sys/stat.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "cli/cli_runner.h"
#include "engine/generation.h"
#include "engine/random.h"
#include "engine/scoring.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::runCli;
using testing::runCliOnTerminal;

// Narrows each UTF-16 unit to one char, with no encoding step. That equals the tool's UTF-8 output
// only while the text stays below U+0080, so it suits the Genesis model but not the "Café" one.
std::string ascii(const std::u16string& text) { return {text.begin(), text.end()}; }

// One Genesis model, trained by the tool itself, for the whole suite.
class GenerateCliTest : public ::testing::Test {
 protected:
  // These three belong to the fixture object, which GoogleTest builds anew for each test, so
  // loading, seeding or changing settings in one test cannot affect another.
  Memory memory;
  Settings settings;
  RandomSources random;
  // GoogleTest calls this once per suite, and GenerateRequestTest inherits it as a suite of its
  // own, so a run of both trains twice. The process id in the folder name keeps test processes
  // running at the same time out of each other's files.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("corvane-generate-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    trained_ = runCli("train --out '" + model() + "' '" + testing::genesisPath() + "'");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // A fatal failure here makes GoogleTest skip the test body, so if training failed, the tests
  // report its stderr rather than a puzzling message about a model that cannot be loaded.
  void SetUp() override { ASSERT_EQ(trained_.exitCode, 0) << trained_.err; }

  static std::string model() { return (dir_ / "genesis.mem").string(); }
  // The options are pasted in as they stand, so a caller must put single quotes around a path
  // itself, as the --corpus options below do.
  static CliResult generate(const std::string& options) {
    return runCli("generate --model '" + model() + "' " + options);
  }

  // Both are set in SetUpTestSuite and only read by the tests. Tests that train or write files of
  // their own use other names in this folder, so that genesis.mem stays as trained.
  static inline fs::path dir_;
  static inline CliResult trained_;
};

// One request stated twice: as command-line options for the tool, and as topic, target, settings
// and seed for the engine. The two must be changed together, or the test compares different
// requests.
struct Request {
  const char* name;
  std::string options;  // besides --model
  std::u16string topic, target;
  Settings settings;  // what the options amount to
  std::uint32_t seed;
  std::string status;  // the first line on stderr
};

class GenerateRequestTest : public GenerateCliTest, public ::testing::WithParamInterface<Request> {};

// The tool must write exactly what the engine returns for the same model,
// settings and seed: the text untouched on stdout, the status line on stderr.
TEST_P(GenerateRequestTest, PrintsWhatTheEngineGeneratesForTheSameSeed) {
  const Request& request = GetParam();
  const CliResult result = generate(request.options);

  // Repeats the request in-process on the same model file. The seed is set right before generating
  // because every draw moves the random source on; anything drawn in between would change the
  // expected text.
  loadMemory(memory, model());
  settings = request.settings;
  random.seed(request.seed);
  const GeneratedText expected = generateText(memory, random, settings, request.topic, request.target, request.settings.adventurous);

  // Without this, a tool that prints nothing would match an engine that returns nothing.
  ASSERT_FALSE(expected.text.empty());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Full equality, so even one line end added after the text fails. The status line, in contrast,
  // must end with exactly one.
  EXPECT_EQ(result.out, ascii(expected.text));
  EXPECT_EQ(result.err, request.status + "\n");
}

// The status strings are compared whole, so their spelling here has to be that of the tool.
// NoTopic passes a target without a topic: the status line must not mention it, and the engine
// gets the same unused target. Settings not named in an initializer keep their default member
// values.
INSTANTIATE_TEST_SUITE_P(
    Modes, GenerateRequestTest,
    ::testing::Values(Request{"TopicWithDefaults", "--topic God --seed 3", u"God", u"", defaultSettings, 3,
                              "Topic Word: God"},
                      Request{"AdventurousTopic", "--topic God --length 50 --adventurous --seed 6", u"God", u"",
                              Settings{.length = 50, .adventurous = true}, 6, "Topic Word: God"},
                      Request{"NoTopic", "--length 10 --target ignored --seed 5", u"", u"ignored", Settings{.length = 10}, 5,
                              "Topic Word: Not specificed."},
                      Request{"Linking",
                              "--topic God --target light --link-order 1 --sentence-extension 5 --max-search 20000 "
                              "--seed 4",
                              u"God", u"light", Settings{.linkOrder = 1, .sentenceExtension = 5, .maxSearch = 20000}, 4,
                              "Topic Word: God --->  Target Word: light"}),
    [](const auto& info) { return info.param.name; });

// The look-up stays exact ("god" is not "God"); the line names the known
// words closest to each unknown one, when there are any.
TEST_F(GenerateCliTest, UnknownWordsPrintTheStatusLineWithTheClosestWordsAndExitOne) {
  // Whole lines are compared below, so the "Xyzzy" cases also check that nothing is appended when
  // no known word is close. An unknown topic gives the same line whether or not a known target
  // comes with it. When both words are unknown, each gets its own parenthesis, topic first.
  const std::string topicUnknown = "Topic Word: Unknown! Please check spelling or try a different word";
  const std::string bothUnknown = "Both Topic and Target words are unknown! Please check spelling or try different words";
  const struct {
    std::string options;
    std::string err;
  } cases[] = {
      {"--topic Xyzzy", topicUnknown + "\n"},
      {"--topic Xyzzy --target God", topicUnknown + "\n"},
      {"--topic God --target Xyzzy", "Target Word: Unkown! Please check spelling or try a different word\n"},
      {"--topic Xyzzy --target Qwxzq", bothUnknown + "\n"},
      {"--topic god", topicUnknown + " (closest known words to \"god\": \"God\")\n"},
      {"--topic Pisn --target ligth",
       bothUnknown + " (closest known words to \"Pisn\": \"Pison:\") (closest known words to \"ligth\": \"light\", "
                     "\"lieth\")\n"},
  };
  for (const auto& row : cases) {
    const CliResult result = generate(row.options);
    EXPECT_EQ(result.exitCode, 1) << row.options;
    EXPECT_EQ(result.out, "") << row.options;
    EXPECT_EQ(result.err, row.err) << row.options;
  }
}

TEST_F(GenerateCliTest, WordsArriveAndLeaveAsUtf8) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Caf\xC3\xA9 au lait, ";
  std::ofstream(dir_ / "cafe.txt") << text;
  const std::string cafeModel = (dir_ / "cafe.mem").string();
  // Trains a second model beside the shared one, since this test needs a word outside ASCII.
  ASSERT_EQ(runCli("train --out '" + cafeModel + "' '" + (dir_ / "cafe.txt").string() + "'").exitCode, 0);

  const CliResult result = runCli("generate --model '" + cafeModel + "' --topic 'Caf\xC3\xA9' --length 4 --seed 1");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Five tokens, "Café", " ", "au", " ", "lait": the topic and the four that --length 4 asks for.
  // The é must come back as the same two bytes it had in the corpus and in the argument.
  EXPECT_EQ(result.out, "Caf\xC3\xA9 au lait");
  EXPECT_EQ(result.err, "Topic Word: Caf\xC3\xA9\n");
}

// Exit code 2 stands for a command line that is refused, 1 for a valid request that fails in the
// doing. Most limits are tried one step outside the range, such as 100001 against 100000. In the
// last case the status line is already out when the search gives up, so the message spans both
// lines and thereby fixes their order; stdout still stays empty.
TEST_F(GenerateCliTest, BadRequestsFailWithTheRightExitCode) {
  const struct {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"generate --topic God", 2, "--model"},
      {"generate --model '" + model() + "' --length many", 2, "many"},
      {"generate --model '" + model() + "' --seed -1", 2, "-1"},
      {"generate --model '" + (dir_ / "absent.mem").string() + "'", 1, "cannot load model"},
      {"generate --model '" + model() + "' --length -1", 2, "--length: Value -1 not in range 0 to 100000"},
      {"generate --model '" + model() + "' --length 100001", 2, "not in range 0 to 100000"},
      {"generate --model '" + model() + "' --sentence-extension 1001", 2, "not in range 0 to 1000"},
      {"generate --model '" + model() + "' --max-search 0", 2, "not in range 1 to 1000000"},
      {"generate --model '" + model() + "' --max-search 1000001", 2, "not in range 1 to 1000000"},
      {"generate --model '" + model() + "' --link-order 101", 2, "not in range 0 to 100"},
      {"generate --model '" + model() + "' --topic God --target light --max-search 2", 1,
       "Topic Word: God --->  Target Word: light\n"
       "corvane-cli: no link from the topic to the target was found within --max-search 2\n"},
  };
  for (const auto& row : cases) {
    const CliResult result = runCli(row.arguments);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.arguments;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << row.arguments;
  }
}

// Text that never reaches its reader is lost output: exit 1 with the reason.
TEST_F(GenerateCliTest, OutputThatCannotBeWrittenFails) {
  struct stat full {};
  // Writing to /dev/full fails with "no space left", but only if it is the character device. An
  // ordinary file of that name would accept the output, and the cases below would then fail for no
  // fault of the tool.
  if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full device here";
  // The train case gets a target of its own, so the model the other tests share is not
  // overwritten.
  const std::string saved = (dir_ / "saved.mem").string();
  const struct {
    std::string arguments;
    const char* redirection;
    const char* reason;
  } cases[] = {
      {"generate --model '" + model() + "' --topic God --seed 1", ">/dev/full", "No space left on device"},
      {"generate --model '" + model() + "' --topic God --seed 1", ">&-", "Bad file descriptor"},
      {"info --model '" + model() + "'", ">/dev/full", "No space left on device"},
      {"info --model '" + model() + "'", ">&-", "Bad file descriptor"},
      {"train --out '" + saved + "' '" + std::string(CORVANE_SAMPLES_DIR) + "/genesis.txt'", ">/dev/full",
       "No space left on device"},
  };
  for (const auto& row : cases) {
    const CliResult result = runCli(row.arguments, "", row.redirection);
    EXPECT_EQ(result.exitCode, 1) << row.arguments << " " << row.redirection;
    EXPECT_NE(result.err.find(std::string("corvane-cli: cannot write 'standard output': ") + row.reason),
              std::string::npos)
        << result.err;
  }
}

// A shell prompt after the text starts on a line of its own, and so does a
// failure's message; a pipe or a file gets the text's bytes alone.
TEST_F(GenerateCliTest, OnATerminalTheTextEndsItsLine) {
  const std::string corpus = " --corpus '" + testing::genesisPath() + "'";
  const struct {
    std::string options;
    int exitCode;
    // The exact difference between terminal and file output. It is empty where the output already
    // ends its line or where there is none. In the --count 5 case the first text is written before
    // a later one fails, so a line end is due despite exit code 1.
    const char* added;  // to what a file gets
  } cases[] = {
      {"--topic God --seed 7", 0, "\n"},
      {"--topic God --length 20 --count 3 --seed 7", 0, "\n"},
      {"--topic God --target light --link-order 1 --sentence-extension 5 --max-search 20000 --seed 4", 0, "\n"},
      // the first text keeps to the limit, none of the second's walks does
      {"--topic God --length 20 --count 5 --max-copy 6 --seed 1" + corpus, 1, "\n"},
      {"--topic God --seed 7 --json", 0, ""},  // JSON Lines end their lines
      {"--topic Xyzzy", 1, ""},                // no text at all
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.options);
    const CliResult toFile = generate(row.options);
    const CliResult shown = runCliOnTerminal("generate --model '" + model() + "' " + row.options);
    EXPECT_EQ(toFile.exitCode, row.exitCode) << toFile.err;
    EXPECT_EQ(shown.exitCode, row.exitCode) << shown.err;
    // Makes sure the chosen seed gives text that does not itself end in a line end; otherwise the
    // case would not show that the tool has to add one.
    if (*row.added != '\0') {
      ASSERT_TRUE(!toFile.out.empty() && toFile.out.back() != '\n') << toFile.out;
    }
    EXPECT_EQ(shown.out, toFile.out + row.added);
    EXPECT_EQ(shown.err, toFile.err);
  }
}

// What generate wrote before Wide Attention read its setting and before
// --corpus, --json and --count existed: the same seeds must still write it,
// byte for byte.
TEST_F(GenerateCliTest, SeededOutputIsWhatItAlwaysWas) {
  const struct {
    const char* golden;
    std::string options;
  } cases[] = {
      {"walk-God-seed7.txt", "--topic God --seed 7"},
      {"adventurous-God-seed6.txt", "--topic God --length 60 --adventurous --seed 6"},
      {"random-topic-seed5.txt", "--length 40 --seed 5"},
      {"link-God-light-seed4.txt", "--topic God --target light --link-order 1 --sentence-extension 5 --max-search 20000 --seed 4"},
      {"link-God-earth-seed9.txt", "--topic God --target earth --seed 9"},
  };
  for (const auto& row : cases) {
    const std::string golden = testing::fileBytes(std::string(CORVANE_GOLDEN_DIR) + "/" + row.golden);
    // An empty golden file would match a tool that writes nothing, so it must not pass as a
    // reference.
    ASSERT_FALSE(golden.empty()) << row.golden;
    const CliResult result = generate(row.options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, golden) << row.golden;
    // --count 1 and a corpus to measure against change nothing either.
    EXPECT_EQ(generate(row.options + " --count 1 --corpus '" + testing::genesisPath() + "'").out, golden) << row.golden;
    // One draft is no choice.
    EXPECT_EQ(generate(row.options + " --best-of 1").out, golden) << row.golden;
  }
}

// The drafts are the successive texts of the seed; the kept one costs the
// least per token with contexts of at most six tokens.
TEST_F(GenerateCliTest, BestOfKeepsTheCheapestDraft) {
  // Both runs share these options, seed included, so draft k of --best-of must be text k of
  // --count. The first prints one line per draft and then the kept text, 6 + 1 = 7 lines; the
  // second prints the 6 texts with the tokens needed to score them here.
  const std::string options = "--topic God --length 40 --seed 3 --json";
  const CliResult best = generate(options + " --best-of 6");
  const CliResult each = generate(options + " --count 6");
  ASSERT_EQ(best.exitCode, 0) << best.err;
  ASSERT_EQ(each.exitCode, 0) << each.err;
  std::vector<nlohmann::json> lines, texts;
  std::istringstream in(best.out), eachIn(each.out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  for (std::string line; std::getline(eachIn, line);) texts.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 7u);
  ASSERT_EQ(texts.size(), 6u);
  loadMemory(memory, model());
  const TextScorer scorer(memory, {.maxContextOrder = 6});
  // 99 is no draft's index, so the comparison with the cheapest fails if no line says it was kept.
  std::size_t cheapest = 0, kept = 99;
  std::vector<double> costs;
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[k]["draft"], k + 1);
    std::vector<std::u16string> tokens;
    // Scores the tokens as the tool listed them instead of splitting the text again, so the token
    // counts compared below rest on the same split.
    for (const auto& token : texts[k]["tokens"]) tokens.push_back(utf8ToUtf16(token["text"].get<std::string>()));
    const TextScore score = scorer.score(tokens);
    costs.push_back(score.bitsPerToken());
    EXPECT_EQ(lines[k]["tokens"], score.tokens);
    EXPECT_NEAR(lines[k]["bits_per_token"].get<double>(), score.bitsPerToken(), 1e-9);
    // The strict comparison leaves the earlier draft as the cheapest when two cost the same.
    if (costs[k] < costs[cheapest]) cheapest = k;
    if (lines[k]["kept"].get<bool>()) kept = k;
  }
  EXPECT_EQ(kept, cheapest);
  // If all drafts cost the same, any choice would look right; at least one has to be dearer.
  EXPECT_NE(*std::max_element(costs.begin(), costs.end()), costs[cheapest]);
  EXPECT_EQ(lines[6]["text"], texts[cheapest]["text"]);
}

TEST_F(GenerateCliTest, WideAttentionWritesAnotherTextThatRepeatsWithItsSeed) {
  const std::string golden = testing::fileBytes(std::string(CORVANE_GOLDEN_DIR) + "/walk-God-seed7.txt");
  const CliResult wide = generate("--topic God --seed 7 --wide-attention");
  EXPECT_EQ(wide.exitCode, 0) << wide.err;
  EXPECT_NE(wide.out, golden);
  // A search for the last match that may start no later than position 0 is a prefix test: the text
  // still begins with the topic.
  EXPECT_EQ(wide.out.rfind("God", 0), 0u);
  EXPECT_EQ(generate("--topic God --seed 7 --wide-attention").out, wide.out);
}

// The texts of --count are the successive draws after the seed.
TEST_F(GenerateCliTest, CountWritesTheSuccessiveTextsOfOneSeed) {
  for (const std::string topic : {"God", ""}) {
    const CliResult result = generate("--length 30 --count 3 --seed 5" + (topic.empty() ? "" : " --topic " + topic));
    loadMemory(memory, model());
    settings.length = 30;
    // Seeded once per topic, before the rounds. Seeding inside the loop would produce the same
    // text three times, whereas the tool goes on drawing from where the previous text stopped.
    random.seed(5);
    std::string expected;
    for (int round = 0; round < 3; ++round)
      expected += (round ? "\n\n" : "") + ascii(generateText(memory, random, settings, utf8ToUtf16(topic), u"", false).text);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;  // one status line
  }
}

// The corpus's tokens, read as train reads them.
const std::vector<std::u16string>& genesisTokens() {
  // Read and split on the first call, then kept for the rest of the process, because the copy
  // check searches these tokens for every passage.
  static const std::vector<std::u16string> tokens = tokenize(readCorpusText(testing::genesisPath()));
  return tokens;
}

// The longest run the tool reports occurs where it says, on the line it
// says, and no longer run of the passage occurs anywhere in the corpus.
void expectCopyMatchesBruteForce(const nlohmann::json& copy, const std::vector<std::u16string>& passage) {
  const auto& corpus = genesisTokens();
  const auto length = copy["length"].get<std::size_t>();
  const auto at = copy["corpus_token"].get<std::size_t>();
  // These two keep the iterators below inside the corpus. A fatal assertion leaves only this
  // helper, so the calling test goes on with its next passage.
  ASSERT_GT(length, 0u);
  ASSERT_LE(at + length, corpus.size());
  const auto run = corpus.begin() + static_cast<std::ptrdiff_t>(at);
  EXPECT_NE(std::search(passage.begin(), passage.end(), run, run + static_cast<std::ptrdiff_t>(length)), passage.end());
  // Checking runs of length + 1 is enough, since any longer run contains one. For a passage of 10
  // tokens and a reported length of 7, the windows start at 0, 1 and 2. If the whole passage was
  // copied, no window fits and the loop does not run.
  for (std::size_t start = 0; start + length + 1 <= passage.size(); ++start) {
    const auto window = passage.begin() + static_cast<std::ptrdiff_t>(start);
    EXPECT_EQ(std::search(corpus.begin(), corpus.end(), window, window + static_cast<std::ptrdiff_t>(length) + 1), corpus.end())
        << "a run of " << length + 1 << " from " << start;
  }
  std::size_t line = 1;
  for (std::size_t k = 0; k < at; ++k) line += static_cast<std::size_t>(std::count(corpus[k].begin(), corpus[k].end(), u'\n'));
  const std::size_t leading = corpus[at].find_first_not_of(u'\n');
  EXPECT_EQ(copy["line"].get<std::size_t>(), line + (leading == std::u16string::npos ? 0 : leading));
}

// A parsed output line. tokens and orders run in parallel, one entry per token; copy stays null
// when no corpus was given.
struct JsonPassage {
  std::string text;
  std::vector<std::u16string> tokens;
  std::vector<int> orders;
  nlohmann::json copy;
};

// Parses JSON Lines, checking the shape of every object on the way.
std::vector<JsonPassage> parsePassages(const std::string& out, bool withCopy) {
  std::vector<JsonPassage> passages;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // ordered_json keeps the keys as written, so the comparison below checks their order too;
    // plain json would sort them.
    const auto object = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    std::vector<std::string> expectedKeys{"text", "tokens"};
    if (withCopy) expectedKeys.push_back("copy");
    EXPECT_EQ(keys, expectedKeys);
    JsonPassage passage{object["text"].get<std::string>(), {}, {}, withCopy ? nlohmann::json(object["copy"]) : nlohmann::json()};
    std::string joined;
    for (const auto& token : object["tokens"]) {
      EXPECT_EQ(token.size(), 2u);
      joined += token["text"].get<std::string>();
      passage.tokens.push_back(utf8ToUtf16(token["text"].get<std::string>()));
      passage.orders.push_back(token["order"].get<int>());
    }
    EXPECT_EQ(joined, passage.text);  // the tokens join with nothing between them
    // The three fields are length, corpus_token and line; a null value has size 0.
    EXPECT_EQ(passage.copy.size(), withCopy ? 3u : 0u);
    passages.push_back(std::move(passage));
  }
  return passages;
}

TEST_F(GenerateCliTest, JsonWritesEachPassageWithItsTokensOrdersAndCopiedRun) {
  const struct {
    std::string options;
    // In the linked case it stands before the first passage as well, so joining puts it ahead of
    // each one rather than between them.
    const char* separator;  // before each passage of the plain text
  } cases[] = {{"--topic God --seed 3", ""},
               {"--topic God --target light --link-order 1 --max-search 20000 --seed 4", "\n...\n"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.options);
    const std::string plain = generate(row.options).out;
    for (const bool withCopy : {false, true}) {
      const CliResult result =
          generate(row.options + " --json" + (withCopy ? " --corpus '" + testing::genesisPath() + "'" : ""));
      ASSERT_EQ(result.exitCode, 0) << result.err;
      const std::vector<JsonPassage> passages = parsePassages(result.out, withCopy);
      ASSERT_FALSE(passages.empty());
      std::string joined;
      for (const JsonPassage& passage : passages) {
        joined += row.separator + passage.text;
        // The first token follows nothing, so its order is 0; each later token must have been
        // chosen with at least one token of context.
        EXPECT_EQ(passage.orders.front(), 0);
        EXPECT_TRUE(std::all_of(passage.orders.begin() + 1, passage.orders.end(), [](int order) { return order >= 1; }));
        if (withCopy) expectCopyMatchesBruteForce(passage.copy, passage.tokens);
      }
      EXPECT_EQ(joined, plain);  // the same passages as the plain text
    }
  }
}

TEST_F(GenerateCliTest, MaxCopyKeepsToTheLimitOrFailsWritingNothing) {
  const std::string corpus = " --corpus '" + testing::genesisPath() + "' --json";
  const CliResult kept = generate("--topic God --seed 3 --max-copy 12" + corpus);
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  for (const JsonPassage& passage : parsePassages(kept.out, true)) EXPECT_LE(passage.copy["length"].get<int>(), 12);
  EXPECT_EQ(generate("--topic God --seed 3 --max-copy 12" + corpus).out, kept.out);

  // A limit of 1 is broken by two neighbouring tokens that also stand side by side in the corpus.
  // Single texts and linked passages fail with different messages. With --count 5 the first text
  // already fails, so nothing at all reaches stdout, unlike a run that fails at a later text.
  const struct {
    std::string options;
    std::string reason;
  } refused[] = {
      {"--topic God --seed 3 --max-copy 1", "corvane-cli: none of 20 walks kept to --max-copy 1: each copied a longer run"},
      {"--topic God --target light --link-order 1 --max-search 20000 --seed 4 --max-copy 1",
       "corvane-cli: every one of the 4 linked passages copied a run of more than --max-copy 1 tokens"},
      {"--topic God --seed 3 --count 5 --length 100 --max-copy 1", "none of 20 walks"},
  };
  for (const auto& row : refused) {
    const CliResult result = generate(row.options + corpus);
    EXPECT_EQ(result.exitCode, 1) << row.options;
    EXPECT_EQ(result.out, "") << row.options;
    EXPECT_NE(result.err.find(row.reason), std::string::npos) << result.err;
  }
}

TEST_F(GenerateCliTest, OriginOptionsRefuseWhatTheyCannotDo) {
  const std::string corpus = " --corpus '" + testing::genesisPath() + "'";
  const struct {
    std::string options;
    int exitCode;
    std::string message;
  } cases[] = {
      {"--topic God --max-copy 10", 2, "--max-copy requires --corpus"},
      {"--topic God --lower-case", 2, "--lower-case requires --corpus"},
      {"--topic God --max-copy 0" + corpus, 2, "--max-copy: Value 0 not in range 1"},
      {"--topic God --count 0", 2, "--count: Value 0 not in range 1 to 10000"},
      {"--topic God --count 10001", 2, "not in range 1 to 10000"},
      {"--topic God --corpus '" + (dir_ / "absent.txt").string() + "'", 1, "absent.txt"},
  };
  for (const auto& row : cases) {
    const CliResult result = generate(row.options);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.options;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << row.options;
  }
}

}  // namespace
}  // namespace corvane
