/*
 * Runs the built command-line tool as a separate process and judges it by what a user sees: exit
 * code, standard output, standard error and the files left behind. Arguments pass through a shell
 * as one string, so quoting matters in each command line. The tests work in a folder that the
 * fixture creates before and removes after each of them, and train the models they need there.
 * Successful runs are checked against each other or against fixed figures, while wrong usage and
 * failing input are checked through tables of arguments and expected messages.
 */
#include "test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>

#include "cli/cli_runner.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::runCli;
using testing::slurp;

// For the shell: blanks and double quotes survive inside single quotes. The path must not hold a
// single quote itself, which would end the quoting.
std::string quoted(const std::string& path) { return "'" + path + "'"; }
// Already quoted, so it is pasted into command lines as it stands.
const std::string genesis = quoted(testing::genesisPath());

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // reuse the same folder name, which works because TearDown empties it between them.
    dir_ = fs::temp_directory_path() / ("corvane-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returned without quotes, and many tests put it into a command line that way, so the temporary
  // folder's own path must be free of blanks and shell characters.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the tool starts. Zero bytes in the string are written too.
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

  fs::path dir_;
};

TEST_F(CliTest, TrainThenInfoPrintsTheNineFiguresInPanelOrder) {
  auto train = runCli("train --out " + path("g.mem") + " --name Genesis " + genesis);
  ASSERT_EQ(train.exitCode, 0) << train.err;
  // The count is tied to the Genesis text and to how the tool splits it; a change to either shows
  // up here first.
  EXPECT_NE(train.out.find("trained 81136 tokens"), std::string::npos) << train.out;
  EXPECT_EQ(std::count(train.out.begin(), train.out.end(), '\n'), 1);

  auto info = runCli("info --model " + path("g.mem"));
  ASSERT_EQ(info.exitCode, 0) << info.err;
  std::istringstream lines(info.out);
  std::vector<std::string> keys;
  // Keeps what precedes the first colon of each line. Comparing whole vectors then checks order,
  // spelling and number of the keys at once.
  for (std::string line; std::getline(lines, line);) keys.push_back(line.substr(0, line.find(':')));
  EXPECT_EQ(keys, (std::vector<std::string>{"model_name", "total_node", "total_cons", "avg_ftop", "avg_count",
                                            "avg_thresh", "max_thresh", "mem_size", "data_load"}));
  EXPECT_NE(info.out.find("model_name: Genesis\n"), std::string::npos);
  EXPECT_NE(info.out.find("data_load: 0\n"), std::string::npos);
}

// --json holds the figures of the plain listing under names of their own,
// the model name as a JSON string however odd its characters.
TEST_F(CliTest, InfoJsonNamesThePlainFigures) {
  // After C++ and the shell have removed their quoting, the name is say "hi", a backslash, a tab
  // and café. These cover a quote, a backslash, a control character and a character outside ASCII.
  auto train = runCli("train --out " + path("g.mem") + " --name 'say \"hi\"\\\tcaf\xC3\xA9' " + genesis);
  ASSERT_EQ(train.exitCode, 0) << train.err;
  auto plain = runCli("info --model " + path("g.mem"));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  std::map<std::string, std::string> figures;
  std::istringstream lines(plain.out);
  // The value starts two characters after the first colon-and-blank, so total_node: 52 is stored
  // as 52 under total_node.
  for (std::string line; std::getline(lines, line);) figures[line.substr(0, line.find(':'))] = line.substr(line.find(": ") + 2);

  auto json = runCli("info --json --model " + path("g.mem"));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::string mb = figures["mem_size"].substr(0, figures["mem_size"].find(" MB"));
  EXPECT_EQ(json.out, "{\n"
                      "  \"model_name\": \"say \\\"hi\\\"\\\\\\u0009caf\xC3\xA9\",\n"
                      "  \"neurons\": " + figures["total_node"] + ",\n"
                      "  \"connections\": " + figures["total_cons"] + ",\n"
                      "  \"average_order\": " + figures["avg_thresh"] + ",\n"
                      "  \"max_order\": " + figures["max_thresh"] + ",\n"
                      "  \"average_activation\": " + figures["avg_count"] + ",\n"
                      "  \"average_connections\": " + figures["avg_ftop"] + ",\n"
                      "  \"size_on_ram_mb\": " + mb + "\n"
                      "}\n");
  // Without this, two listings that both print zeros would agree and pass.
  EXPECT_NE(figures["total_node"], "0") << "the figures of the trained memory";
}

TEST_F(CliTest, TrainingIsDeterministicAndContinuesALoadedModel) {
  // Begins with a blank because it is appended directly to the output path.
  const std::string options = " --threshold 1 " + genesis;
  ASSERT_EQ(runCli("train --name first --out " + path("a.mem") + options).exitCode, 0);
  ASSERT_EQ(runCli("train --name first --out " + path("b.mem") + options).exitCode, 0);
  EXPECT_EQ(slurp(path("a.mem")), slurp(path("b.mem")));

  // Two files in one run equal one run followed by a second on the saved model.
  ASSERT_EQ(runCli("train --out " + path("ab.mem") + " --name first --threshold 1 " + genesis + " " +
                   quoted(testing::genesisLatin1Path()))
                .exitCode,
            0);
  // No --name here: the name has to come from the loaded model. The byte comparison with ab.mem
  // and the info call below both depend on it being carried over.
  auto continued = runCli("train --model " + path("a.mem") + " --threshold 1 --out " + path("a2.mem") + " " +
                          quoted(testing::genesisLatin1Path()));
  ASSERT_EQ(continued.exitCode, 0) << continued.err;
  EXPECT_EQ(slurp(path("a2.mem")), slurp(path("ab.mem")));
  EXPECT_NE(runCli("info --model " + path("a2.mem")).out.find("model_name: first\n"), std::string::npos);
}

TEST_F(CliTest, LowerCasingDoesNotDependOnTheLocale) {
  std::string text;
  // One round is ÉTÉ CafÉ DAY in UTF-8. It is repeated to get past the least corpus size training
  // accepts, 10000 tokens according to the SmallCorpus case.
  for (int i = 0; i < 3000; ++i) text += "\xC3\x89T\xC3\x89 Caf\xC3\x89 DAY, ";
  write("accents.txt", text);
  for (const char* locale : {"C", "C.UTF-8"}) {
    auto result = runCli("train --lower-case --out " + path(std::string(locale) + ".mem") + " " + path("accents.txt"),
                         std::string("LC_ALL=") + locale);
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  const std::string model = slurp(path("C.mem"));
  EXPECT_EQ(model, slurp(path("C.UTF-8.mem")));
  // Equal models alone would not show that anything was lowered, as both could have kept É. The
  // search is for the raw UTF-16 bytes of été, three units or six bytes, in the byte order of the
  // machine running the test.
  const std::u16string lowered = u"\u00E9t\u00E9";
  EXPECT_NE(model.find(std::string(reinterpret_cast<const char*>(lowered.data()), lowered.size() * 2)), std::string::npos);
}

struct FailureCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string arguments;  // PATH stands for the test folder
  // In the table, 2 stands for a mistake in the command line and 1 for a command that was
  // understood but failed on its files or data.
  int exitCode;
  // A part of standard error that must appear, not the whole of it; PATH is replaced here as well.
  std::string message;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one CliTest already has.
class CliFailureTest : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ReportsOneClearLineAndTheRightExitCode) {
  write("small.txt", "only a few words here");
  // The length is passed because the literal contains zero bytes; without it the string would end
  // after the first byte.
  write("corrupt.mem", std::string("\x05\0\0\0\0\0\0\0abc", 11));
  write("keep.mem", "previous content");
  // Nothing opens the other end, so the tool has to fail on the pipe by itself; a tool that waited
  // for a partner would hang the test.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string arguments = GetParam().arguments;
  // Each search starts again from the beginning, so the loop ends only because the folder's path
  // does not contain PATH itself.
  for (std::size_t at; (at = arguments.find("PATH")) != std::string::npos;) arguments.replace(at, 4, dir_.string());
  auto result = runCli(arguments);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  std::string message = GetParam().message;
  for (std::size_t at; (at = message.find("PATH")) != std::string::npos;) message.replace(at, 4, dir_.string());
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  if (GetParam().exitCode == 1) {  // progress lines may come first; the failure is one last line
    std::istringstream lines(result.err);
    std::string last;
    for (std::string line; std::getline(lines, line);) last = line;
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(last.rfind("corvane-cli: ", 0), 0u) << result.err;
    EXPECT_NE(last.find(message), std::string::npos) << result.err;
  }
  // Holds for every row, including those that name keep.mem as --out: a refused or failed command
  // must leave the earlier file as it was.
  EXPECT_EQ(slurp(path("keep.mem")), "previous content");
}

// Several rows also fix the order of checks. ScoreMissingFile passes a damaged model yet expects
// the absent text file to be named, and OutIsAFolder expects the target to be refused although
// small.txt is too small to train on. ZeroTop and BestOfZero name keep.mem, which is no model, so
// exit code 2 shows that options are judged before the model is loaded. The 9 tokens of
// SmallCorpus are five words and the four blanks between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    ::testing::Values(
        FailureCase{"NoCommand", "", 2, "subcommand"},
        FailureCase{"MisspeltCommand", "trian --out PATH/keep.mem PATH/small.txt", 2,
                    "corvane-cli: unknown command 'trian'; did you mean 'train'?"},
        FailureCase{"UnknownCommand", "fly", 2, "corvane-cli: unknown command 'fly'; the commands are train, info, generate, prune, corpus, score and next"},
        FailureCase{"MissingOut", "train PATH/small.txt", 2, "--out"},
        FailureCase{"BadThreshold", "train --threshold many --out PATH/x.mem PATH/small.txt", 2, "many"},
        FailureCase{"NegativeThreshold", "train --threshold -1 --out PATH/keep.mem " + genesis, 2,
                    "--threshold: Value -1 not in range 0 to 2147483647"},
        FailureCase{"MissingCorpus", "train --out PATH/keep.mem PATH/absent.txt", 1, "absent.txt"},
        FailureCase{"SmallCorpus", "train --out PATH/keep.mem PATH/small.txt", 1,
                    "PATH/small.txt: Small Data Size: the corpus has 9 tokens; training needs at least 10000"},
        FailureCase{"CorruptStartModel", "train --model PATH/corrupt.mem --out PATH/keep.mem PATH/small.txt", 1,
                    "corrupt.mem"},
        FailureCase{"CorruptInfoModel", "info --model PATH/corrupt.mem", 1, "offset"},
        FailureCase{"ZeroTop", "info --model PATH/keep.mem --top 0", 2, "--top"},
        FailureCase{"WordTop", "info --model PATH/keep.mem --top many", 2, "many"},
        FailureCase{"JsonWithOrders", "info --model PATH/keep.mem --json --orders", 2, "--orders excludes --json"},
        FailureCase{"JsonWithTop", "info --model PATH/keep.mem --top 3 --json", 2, "--top excludes --json"},
        FailureCase{"UnwritableOut",
                    "train --out PATH/no/such/folder/x.mem " + genesis, 1,
                    "cannot save model"},
        FailureCase{"OutIsTheCorpus", "train --out PATH/keep.mem PATH/keep.mem", 1,
                    "will not save to 'PATH/keep.mem': it is the same file as the input 'PATH/keep.mem'"},
        FailureCase{"OutIsAFolder", "train --out PATH PATH/small.txt", 1, "it is a folder"},
        FailureCase{"OutIsAFifoNobodyReads", "train --out PATH/pipe " + genesis, 1,
                    "it is a pipe that no program reads"},
        FailureCase{"ModelIsAFifo", "info --model PATH/pipe", 1, "it is a pipe, not a regular file"},
        FailureCase{"ScoreWithoutModel", "score PATH/small.txt", 2, "--model is required"},
        FailureCase{"ScoreWithoutFile", "score --model PATH/keep.mem", 2, "file is required"},
        FailureCase{"ScoreDamagedModel", "score --model PATH/corrupt.mem PATH/small.txt", 1,
                    "cannot load model 'PATH/corrupt.mem'"},
        FailureCase{"ScoreMissingFile", "score --model PATH/corrupt.mem PATH/absent.txt", 1, "PATH/absent.txt"},
        FailureCase{"BestOfZero", "generate --model PATH/keep.mem --best-of 0", 2, "--best-of"},
        FailureCase{"BestOfTooMany", "generate --model PATH/keep.mem --best-of 101", 2, "--best-of"},
        FailureCase{"CorpusIsADevice", "train --out PATH/x.mem /dev/zero", 1,
                    "it is a character device, not a regular file or a pipe"}),
    [](const auto& info) { return info.param.name; });

// CLI11 would report the option that a misspelling left out ("--model is
// required") or list every argument it did not take; the tool names the
// misspelt option and the one meant, as for a misspelt command.
TEST_F(CliTest, UnknownOptionsNameTheOptionMeant) {
  const std::string help = "Run with --help for more information.\n";
  // Does not exist while the table runs, so a row that got as far as loading it would give a
  // different message.
  const std::string model = quoted(path("x.mem"));
  const struct {
    std::string arguments;
    std::string err;
  } cases[] = {
      {"generate --modle " + model + " God", "corvane-cli: unknown option '--modle'; did you mean '--model'?\n" + help},
      {"generate --modle=" + model, "corvane-cli: unknown option '--modle'; did you mean '--model'?\n" + help},
      {"generate -model " + model, "corvane-cli: unknown option '-model'; did you mean '--model'?\n" + help},
      {"generate --model " + model + " --topc=God --lenght 5",
       "corvane-cli: unknown option '--topc'; did you mean '--topic'?\n" + help},
      {"train --out " + model + " --lowercase " + genesis,
       "corvane-cli: unknown option '--lowercase'; did you mean '--lower-case'?\n" + help},
      {"info --jsno --model " + model, "corvane-cli: unknown option '--jsno'; did you mean '--json'?\n" + help},
      {"prune --model " + model + " --out " + model + " --min-activaton 3",
       "corvane-cli: unknown option '--min-activaton'; did you mean '--min-activation'?\n" + help},
      {"corpus --lowercase " + genesis, "corvane-cli: unknown option '--lowercase'; did you mean '--lower-case'?\n" + help},
      {"--verison info", "corvane-cli: unknown option '--verison'; did you mean '--version'?\n" + help},
      {"generate --model " + model + " --fly", "corvane-cli: unknown option '--fly'\n" + help},
      {"--fly info --model " + model, "corvane-cli: unknown option '--fly'\n" + help},
      // no option name, or after "--" where nothing is an option: CLI11's own message
      {"info --model " + model + " --=x", "The following argument was not expected: --=x\n" + help},
      {"info --model " + model + " -- --json", "The following argument was not expected: --json\n" + help},
  };
  // Standard error is compared whole, so a second complaint would fail the row: with --topc and
  // --lenght both misspelt, only the first is reported.
  for (const auto& row : cases) {
    const auto result = runCli(row.arguments);
    EXPECT_EQ(result.exitCode, 2) << row.arguments;
    EXPECT_EQ(result.err, row.err) << row.arguments;
    EXPECT_EQ(result.out, "") << row.arguments;
  }
  // Some rows give this path to --out; a misspelt option must stop the command before it creates
  // anything.
  EXPECT_FALSE(fs::exists(path("x.mem")));

  // The options as spelt still work, also with "=".
  ASSERT_EQ(runCli("train --out=" + model + " --name=Genesis " + genesis).exitCode, 0);
  const auto info = runCli("info --model=" + model);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("model_name: Genesis\n"), std::string::npos) << info.out;
}

// An empty field at the end of a line is not reported by getline, so a line with two tabs and
// nothing after the second gives two fields. Callers check the field count before they index.
std::vector<std::vector<std::string>> tabSeparatedLines(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string field; std::getline(cells, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(CliTest, OrdersAddUpToTheNeuronCountAndTopListsTheMostActivated) {
  ASSERT_EQ(runCli("train --out " + path("g.mem") + " " + genesis).exitCode, 0);
  auto info = runCli("info --model " + path("g.mem"));
  // 12 is the length of "total_node: "; stol then stops at the line end, so the rest of the
  // listing does no harm.
  const std::string nodes = info.out.substr(info.out.find("total_node: ") + 12);
  const long neuronCount = std::stol(nodes);

  auto orders = runCli("info --orders --model " + path("g.mem"));
  ASSERT_EQ(orders.exitCode, 0) << orders.err;
  long neurons = 0;
  double shares = 0;
  int expectedOrder = 1;
  for (const auto& row : tabSeparatedLines(orders.out)) {
    ASSERT_EQ(row.size(), 3u) << orders.out;
    // Counting up from 1 makes a gap, a repeat or a wrong order of rows fail.
    EXPECT_EQ(std::stoi(row[0]), expectedOrder++) << "every order up to the largest has neurons";
    neurons += std::stol(row[1]);
    EXPECT_EQ(row[2].back(), '%');
    // stod reads the number and stops at the percent sign.
    shares += std::stod(row[2]);
  }
  EXPECT_EQ(neurons, neuronCount);
  // The printed shares are rounded one by one, so their sum may miss 100 slightly.
  EXPECT_NEAR(shares, 100.0, 0.5);

  auto top = runCli("info --top 5 --model " + path("g.mem"));
  ASSERT_EQ(top.exitCode, 0) << top.err;
  const auto rows = tabSeparatedLines(top.out);
  ASSERT_EQ(rows.size(), 5u) << top.out;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 3u) << top.out;
    if (k > 0) {
      // Equal counts may follow each other; only a rise from one row to the next is an error.
      EXPECT_GE(std::stol(rows[k - 1][0]), std::stol(rows[k][0]));
    }
    EXPECT_EQ(rows[k][2].front(), '"');
    EXPECT_EQ(rows[k][2].back(), '"');
  }
}

TEST_F(CliTest, HelpForEachCommandAndTheVersionExitZero) {
  // Help must work without the options a command otherwise requires: train --help gives no --out
  // and still exits with 0.
  for (const char* command : {"--help", "train --help", "info --help", "corpus --help", "score --help", "next --help"}) {
    auto result = runCli(command);
    EXPECT_EQ(result.exitCode, 0) << command;
    EXPECT_NE(result.out.find("Usage"), std::string::npos) << command;
  }
  auto version = runCli("--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  // regex_match has to cover the whole output, so text before the name or after the line end
  // fails; 1.12.0 fits, 1.12 does not.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("corvane-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

}  // namespace
}  // namespace corvane
