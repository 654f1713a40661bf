// Training when memory runs out part-way through a batch: every allocation
// of the batch is made to fail in turn, and the model left behind must be
// whole (the window then keeps it, saves it and trains it further).
//
// This binary replaces the global operator new, so it stands alone.
#include <cstdlib>
#include <filesystem>
#include <new>

#include <unistd.h>

#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "test_support.h"

namespace {

// Allocations left before one fails; negative: none fails.
long allocationsLeft = -1;

void* allocate(std::size_t size) {
  if (allocationsLeft == 0) {
    allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace corvane::testing {
namespace {

// Every invariant the rest of the program relies on.
void expectWholeModel() {
  const StatisticTotals counted = countTotals(memory);
  EXPECT_EQ(memory.totals.orderSum, counted.orderSum);
  EXPECT_EQ(memory.totals.activationSum, counted.activationSum);
  EXPECT_EQ(memory.totals.linkCount, counted.linkCount);
  EXPECT_EQ(memory.vocabulary.size(), memory.wordNeuronIds.size());
  EXPECT_EQ(memory.wordToId.size(), memory.vocabulary.size());
  EXPECT_EQ(memory.idToWord.size(), memory.vocabulary.size());
  for (const Neuron& neuron : memory.neurons) {
    if (neuron.order == 1) continue;
    ASSERT_LT(static_cast<std::size_t>(neuron.prefix), memory.neurons.size());
    EXPECT_EQ(findContinuation(neuron.prefix, neuron.lastWord), neuron.id)
        << "neuron " << neuron.id << " is not reachable from its prefix";
  }
}

class AllocationFailureTest : public EngineTest {
 protected:
  void TearDown() override {
    allocationsLeft = -1;
    EngineTest::TearDown();
  }
};

TEST_F(AllocationFailureTest, AFailingBatchLeavesAWholeModelThatSavesAndLoads) {
  loadCorpusFile(CORVANE_SAMPLES_DIR "/genesis.txt", false);
  const Corpus corpus = memory.corpus;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("corvane-alloc-" + std::to_string(::getpid()) + ".mem");
  const std::vector<TrainingBatch> batches = splitIntoBatches(static_cast<std::int32_t>(corpus.size()));
  ASSERT_GE(batches.size(), 2u);

  bool batchCompleted = false;
  int failures = 0;
  // The first allocations in turn, then a growing stride through the rest.
  for (long failAt = 0; !batchCompleted; failAt += 1 + failAt / 8) {
    SCOPED_TRACE(failAt);
    resetEngine();
    memory.corpus = corpus;
    trainingActive = true;
    trainBatch(batches[0].begin, batches[0].end);

    allocationsLeft = failAt;
    try {
      trainBatch(batches[1].begin, batches[1].end);
      batchCompleted = true;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    allocationsLeft = -1;
    trainingActive = false;

    expectWholeModel();
    refreshStatistics();
    saveMemory(file.string());
    loadMemory(file.string());
    if (::testing::Test::HasFailure()) break;
  }
  std::filesystem::remove(file);
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace corvane::testing
