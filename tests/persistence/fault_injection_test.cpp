// Faults injected into saving, loading and training: a full disk, a folder
// that refuses writes, allocations that fail. In every case the previous
// file and the model in memory stay intact and the error says what happened.
#include "test_support.h"

#include <filesystem>
#include <fstream>

#include "fault_support.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::EngineTest;

std::string genesis() { return std::string(CORVANE_SAMPLES_DIR) + "/genesis.txt"; }

// The model's content as a memory file holds it.
std::string modelBytes(const Memory& memory) {
  std::ostringstream out;
  writeMemoryTo(memory, out);
  return out.str();
}

class FaultInjectionTest : public EngineTest {
 protected:
  // Ends a death test's child, which skips the fixture's clean-up.
  [[noreturn]] void endChild(int code) {
    std::error_code ignored;
    fs::remove_all(dir_.path(), ignored);
    std::_Exit(code);
  }

  void trainSmallModel() { trainCorpus(testing::lettersCorpus(u"abcabdabcabe")); }
  void trainGenesis() {
    loadCorpusFile(memory, genesis(), false);
    runTraining(memory, trainingOptionsOf(settings));
  }

  testing::TestFolder dir_{"corvane-faults"};
};

TEST_F(FaultInjectionTest, FullOrReadOnlyDiskKeepsThePreviousFile) {
  const struct {
    const char* name;
    bool readOnly;
    std::string reason;
  } disks[] = {{"full", false, "No space left on device"}, {"read-only", true, "Read-only file system"}};
  std::vector<std::unique_ptr<testing::TmpfsMount>> mounts;
  trainSmallModel();
  for (const auto& disk : disks) {
    mounts.push_back(std::make_unique<testing::TmpfsMount>(dir_.path() / disk.name, "size=256k"));
    if (!mounts.back()->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << mounts.back()->error();
    ASSERT_EQ(saveMemory(memory, (dir_.path() / disk.name / "m.mem").string()), 1);
    if (disk.readOnly) {
      ASSERT_TRUE(mounts.back()->makeReadOnly());
    }
  }
  const std::string previous = testing::fileBytes(dir_.path() / "full" / "m.mem");
  trainGenesis();  // megabytes: more than the small disk holds

  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.name);
    const fs::path target = dir_.path() / disk.name / "m.mem";
    try {
      saveMemory(memory, target.string());
      ADD_FAILURE() << "the save was reported as done";
    } catch (const MemoryFileError& e) {
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(disk.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(testing::fileBytes(target), previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1) << "a temporary file was left";
  }
}

// These run their death test in a freshly started copy of the test program
// ("threadsafe" style) and do their heavy preparation in a child process:
// memory freed by earlier work would otherwise stay mapped and serve the
// allocations that are meant to fail.

TEST_F(FaultInjectionTest, AllocationFailureWhileLoadingKeepsTheModel) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << testing::kNoAddressLimitUnderAsan;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string big = (dir_.path() / "big.mem").string();
  const pid_t maker = ::fork();
  if (maker == 0) {
    trainGenesis();
    std::_Exit(saveMemory(memory, big) == 1 ? 0 : 1);
  }
  ASSERT_EQ(testing::waitFor(maker), 0);
  trainSmallModel();
  const std::string before = modelBytes(memory);

  // Ever more room, in steps small enough that allocations fail in every
  // phase of the load (reading, checking, building), until it goes through.
  EXPECT_EXIT(
      {
        int failures = 0;
        for (std::size_t headroom = 128 << 10; headroom < (std::size_t{1} << 30); headroom += 128 << 10) {
          testing::limitAddressSpace(0, headroom);
          std::string refusal;
          try {
            loadMemory(memory, big);
          } catch (const MemoryFileError& e) {
            refusal = e.what();
          }
          testing::liftAddressSpaceLimit();
          if (refusal.empty()) break;
          ++failures;
          if (refusal.find("not enough memory to load '" + big + "'") == std::string::npos ||
              modelBytes(memory) != before) {
            std::fprintf(stderr, "with %zu bytes to spare: %s, model %s\n", headroom, refusal.c_str(),
                         modelBytes(memory) == before ? "kept" : "changed");
            endChild(1);
          }
        }
        std::fprintf(stderr, "%s after %d failed loads\n", memory.neurons.size() > 40000 ? "loaded" : "not loaded",
                     failures);
        endChild(0);
      },
      ::testing::ExitedWithCode(0), "loaded after [1-9][0-9]* failed loads");
}

TEST_F(FaultInjectionTest, AllocationFailureWhileTrainingLeavesAModelThatSavesAndTrainsOn) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << testing::kNoAddressLimitUnderAsan;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  loadCorpusFile(memory, genesis(), false);
  const std::string saved = (dir_.path() / "after.mem").string();

  // Each run starts over with a little more room and fails somewhere else,
  // until one completes. After every failure the model must be whole.
  EXPECT_EXIT(
      {
        int failures = 0;
        for (std::size_t headroom = 512 << 10; headroom < (std::size_t{1} << 30); headroom += 512 << 10) {
          testing::limitAddressSpace(0, headroom);
          bool completed = false;
          try {
            completed = runTraining(memory, trainingOptionsOf(settings)) == TrainingOutcome::Completed;
          } catch (const std::bad_alloc&) {
          }
          testing::liftAddressSpaceLimit();
          if (completed) break;
          ++failures;
          const StatisticTotals counted = countTotals(memory);
          if (counted.linkCount != memory.totals().linkCount || counted.orderSum != memory.totals().orderSum) {
            std::fprintf(stderr, "with %zu bytes to spare the model was left inconsistent\n", headroom);
            endChild(1);
          }
          // The strict loader refuses any model that contradicts itself.
          saveMemory(memory, saved);
          loadMemory(memory, saved);
        }
        std::fprintf(stderr, "trained after %d failed runs\n", failures);
        endChild(0);
      },
      ::testing::ExitedWithCode(0), "trained after [1-9][0-9]* failed runs");
}

}  // namespace
}  // namespace corvane
