// Replays the fuzz targets' checks on the seed corpus and on every input a
// fuzzer ever failed on (fuzz/regressions/TARGET/), so that a fixed crash
// stays fixed in the normal test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_checks.h"
#include "persistence/memory_file.h"
#include "test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target, const char* kind) {
  std::vector<fs::path> inputs;
  const fs::path folder = fs::path(CORVANE_FUZZ_DIR) / kind / target;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  return inputs;
}

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

class FuzzReplayTest : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplayTest, SeedsAndFormerCrashesPassTheCheck) {
  const std::vector<fs::path> seeds = inputsOf(GetParam().name, "corpus");
  EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << GetParam().name;
  for (const char* kind : {"corpus", "regressions"})
    for (const fs::path& input : inputsOf(GetParam().name, kind))
      EXPECT_EQ(GetParam().check(testing::fileBytes(input)), "") << input;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest,
                         ::testing::Values(Target{"memory_file", fuzz::checkMemoryFile},
                                           Target{"corpus_reader", fuzz::checkCorpusFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// A seed the loader refuses would only teach the fuzzer the first check.
TEST(FuzzSeedTest, MemoryFileSeedsAreValidModels) {
  for (const fs::path& seed : inputsOf("memory_file", "corpus")) {
    const std::string bytes = testing::fileBytes(seed);
    std::istringstream in(bytes);
    Memory loaded;
    EXPECT_NO_THROW(loadMemoryFrom(loaded, in, bytes.size(), seed.string())) << seed;
  }
}

}  // namespace
}  // namespace corvane
