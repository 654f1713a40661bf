#include "test_support.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli/cli_runner.h"
#include "engine/generation.h"
#include "engine/random.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::runCli;

std::string ascii(const std::u16string& text) { return {text.begin(), text.end()}; }

// One Genesis model, trained by the tool itself, for the whole suite.
class GenerateCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("corvane-generate-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    trained_ = runCli("train --out '" + model() + "' '" + testing::genesisPath() + "'");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    ASSERT_EQ(trained_.exitCode, 0) << trained_.err;
    testing::resetEngine();
  }
  void TearDown() override { testing::resetEngine(); }

  static std::string model() { return (dir_ / "genesis.mem").string(); }
  static CliResult generate(const std::string& options) {
    return runCli("generate --model '" + model() + "' " + options);
  }

  static inline fs::path dir_;
  static inline CliResult trained_;
};

struct Request {
  const char* name;
  std::string options;  // besides --model
  std::u16string topic, target;
  Settings settings;  // what the options amount to
  std::uint32_t seed;
};

class GenerateRequestTest : public GenerateCliTest, public ::testing::WithParamInterface<Request> {};

// The tool must write exactly what the engine returns for the same model,
// settings and seed: the text untouched on stdout, the status line on stderr.
TEST_P(GenerateRequestTest, PrintsWhatTheEngineGeneratesForTheSameSeed) {
  const Request& request = GetParam();
  const CliResult result = generate(request.options);

  loadMemory(model());
  settings = request.settings;
  seedRandomSources(request.seed);
  const GeneratedText expected = generateText(memory, request.topic, request.target, request.settings.adventurous);

  ASSERT_FALSE(expected.text.empty());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, ascii(expected.text));
  EXPECT_EQ(result.err, ascii(expected.status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GenerateRequestTest,
    ::testing::Values(Request{"TopicWithDefaults", "--topic God --seed 3", u"God", u"", defaultSettings, 3},
                      Request{"AdventurousTopic", "--topic God --length 50 --adventurous --seed 6", u"God", u"",
                              Settings{.length = 50, .adventurous = true}, 6},
                      Request{"NoTopic", "--length 10 --target ignored --seed 5", u"", u"ignored", Settings{.length = 10}, 5},
                      Request{"Linking",
                              "--topic God --target light --link-order 1 --sentence-extension 5 --max-search 20000 "
                              "--seed 4",
                              u"God", u"light", Settings{.linkOrder = 1, .sentenceExtension = 5, .maxSearch = 20000}, 4}),
    [](const auto& info) { return info.param.name; });

// The look-up stays exact ("god" is not "God"); the line names the known
// words closest to each unknown one, when there are any.
TEST_F(GenerateCliTest, UnknownWordsPrintTheStatusLineWithTheClosestWordsAndExitOne) {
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
  ASSERT_EQ(runCli("train --out '" + cafeModel + "' '" + (dir_ / "cafe.txt").string() + "'").exitCode, 0);

  const CliResult result = runCli("generate --model '" + cafeModel + "' --topic 'Caf\xC3\xA9' --length 4 --seed 1");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Caf\xC3\xA9 au lait");
  EXPECT_EQ(result.err, "Topic Word: Caf\xC3\xA9\n");
}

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
  if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full device here";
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

}  // namespace
}  // namespace corvane
