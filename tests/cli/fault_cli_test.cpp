// corvane-cli under faults it cannot prevent: killed in the middle of a
// save, or out of memory while training. The previous model file survives
// either way.
#include "test_support.h"

#include <signal.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "cli/cli_runner.h"
#include "fault_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::runCli;
using testing::slurp;

class FaultCliTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }

  pid_t startCli(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> command{CORVANE_CLI_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing::spawn(command, path("out.txt"), path("err.txt"), environment);
  }

  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) names.push_back(entry.path());
    return names;
  }

  testing::TestFolder dir_{"corvane-fault-cli"};
};

// The CLI stops itself right before it renames its finished temporary file
// over the target (a preloaded rename), the latest moment a signal must
// still remove it. The test waits for that stop, not for a time, so the
// signal lands in the save however busy the machine is.
TEST_F(FaultCliTest, SignalDuringSaveRemovesTheTemporaryFileAndKeepsTheOldOne) {
  std::vector<std::string> environment{"LD_PRELOAD=" STOP_BEFORE_RENAME_PATH};
  if (testing::kAddressSanitizer) {  // its runtime otherwise insists on coming first
    const char* options = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":verify_asan_link_order=0");
  }
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    std::ofstream(path("model.mem")) << "previous content";
    const pid_t cli = startCli({"train", "--out", path("model.mem"), testing::genesisPath()}, environment);
    int status = 0;
    ASSERT_EQ(::waitpid(cli, &status, WUNTRACED), cli);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the CLI ended without saving: " << slurp(path("err.txt"));
    ASSERT_EQ(temporaryFiles().size(), 1u) << "the save is under way";
    ::kill(cli, signal);
    ::kill(cli, SIGCONT);

    status = testing::waitFor(cli);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    EXPECT_EQ(slurp(path("model.mem")), "previous content");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
  }
}

// The CLI reads its corpus from a FIFO this test writes, so that its
// address space can be limited once the previous model is loaded and before
// the training starts.
TEST_F(FaultCliTest, RunningOutOfMemoryWhileTrainingKeepsThePreviousModel) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << testing::kNoAddressLimitUnderAsan;
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "Caf\xC3\xA9 au lait, ";
  std::ofstream(path("small.txt")) << words;
  ASSERT_EQ(runCli("train --out '" + path("model.mem") + "' '" + path("small.txt") + "'").exitCode, 0);
  const std::string previous = slurp(path("model.mem"));

  ASSERT_EQ(::mkfifo(path("corpus.fifo").c_str(), 0600), 0);
  const int holder = ::open(path("corpus.fifo").c_str(), O_RDWR | O_CLOEXEC);  // a writer, so the CLI's read waits
  const pid_t cli = startCli({"train", "--model", path("model.mem"), "--out", path("model.mem"), path("corpus.fifo")});
  // Until the exec, the forked child still holds this test's descriptors.
  const fs::path process = "/proc/" + std::to_string(cli);
  auto readingFifo = [&] {
    std::error_code ignored;
    if (fs::read_symlink(process / "exe", ignored) != fs::path(CORVANE_CLI_PATH)) return false;
    for (const auto& entry : fs::directory_iterator(process / "fd", ignored))
      if (fs::read_symlink(entry.path(), ignored) == path("corpus.fifo")) return true;
    return false;
  };
  while (!readingFifo() && !testing::hasExited(cli)) ::usleep(10000);
  ASSERT_TRUE(testing::limitAddressSpace(cli, 2 << 20)) << std::strerror(errno);  // Genesis needs several times that
  // From now on the CLI is the only reader: should it end early, writing fails instead of waiting.
  const int writer = ::open(path("corpus.fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ::close(holder);

  const std::string text = slurp(testing::genesisPath());
  const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);  // the CLI may stop reading early
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t written = ::write(writer, text.data() + at, text.size() - at);
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  ::close(writer);
  std::signal(SIGPIPE, previousPipeAction);

  const int status = testing::waitFor(cli);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
  EXPECT_NE(slurp(path("err.txt")).find("corvane-cli: out of memory; no file was changed"), std::string::npos)
      << slurp(path("err.txt"));
  EXPECT_EQ(slurp(path("model.mem")), previous);
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane
