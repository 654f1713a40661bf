// Every allocation that training or loading makes is made to fail in turn,
// through a replaced operator new: after each failure the model must be
// whole (training) or untouched (loading). Deterministic, and unlike an
// address-space limit it also works under AddressSanitizer.
#include "test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "persistence/memory_file.h"

// GCC sees the pair as malloc/delete: it does not know it replaces both.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// The number of allocations that still succeed; negative: all of them.
std::atomic<long> allocationsLeft{-1};
}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace corvane {
namespace {

using testing::EngineTest;

std::string modelBytes(const Memory& m) {
  std::ostringstream out;
  writeMemoryTo(m, out);
  return out.str();
}

struct InjectedFailure {
  bool reached = false;  // the operation made an `n`th allocation, which failed
  bool thrown = false;   // and the operation failed with it (a reservation ahead may just do without)
};

// Runs `operation` with its `n`th allocation failing.
template <typename Operation>
InjectedFailure failAtAllocation(long n, Operation&& operation) {
  allocationsLeft = n;
  InjectedFailure result;
  try {
    operation();
  } catch (const std::bad_alloc&) {
    result.thrown = true;
  } catch (const MemoryFileError&) {
    result.thrown = true;
  }
  result.reached = allocationsLeft.load() < 0;
  allocationsLeft = -1;
  return result;
}

class AllocationFailureTest : public EngineTest {
 protected:
  // A first part the model has learnt, then new words in company that
  // repeats, so that the batch adds words, pairs and longer neurons and
  // lists grow past the indexed length.
  static constexpr char16_t kKnown[] = u"and the earth was without form and void and darkness was upon the deep ";
  static constexpr char16_t kFresh[] =
      u"and the spirit of god moved upon the face of the waters and god said let there be light and there was "
      u"light and god saw the light that it was good and god divided the light from the darkness ";

  static Corpus text() {
    const std::u16string known = kKnown, fresh = kFresh;
    return tokenizeToCorpus(known + fresh + known + fresh + fresh);
  }

  // A fresh model that has learnt the known part of `corpus`, its corpus.
  Memory trainedOnKnownPart(const Corpus& corpus) const {
    Memory m;
    m.replaceCorpus(corpus);
    trainBatch(m, trainingOptionsOf(settings), 0, static_cast<std::int32_t>(tokenize(kKnown).size()));
    return m;
  }
};

TEST_F(AllocationFailureTest, EveryFailedAllocationInTrainingLeavesAWholeModel) {
  const Corpus corpus = text();
  long n = 0;
  for (;; ++n) {
    memory = trainedOnKnownPart(corpus);
    const InjectedFailure failure = failAtAllocation(
        n, [&] { trainBatch(memory, trainingOptionsOf(settings), 0, static_cast<std::int32_t>(corpus.size())); });
    const StatisticTotals counted = countTotals(memory);
    ASSERT_EQ(counted.orderSum, memory.totals().orderSum) << "allocation " << n;
    ASSERT_EQ(counted.activationSum, memory.totals().activationSum) << "allocation " << n;
    ASSERT_EQ(counted.linkCount, memory.totals().linkCount) << "allocation " << n;
    ASSERT_EQ(derivedStateMismatch(memory), "") << "allocation " << n;
    // The continuation index is not in the file: check it on the model itself.
    for (const Neuron& neuron : memory.neurons) {
      if (neuron.order == 1) continue;
      ASSERT_EQ(memory.findContinuation(neuron.prefix, neuron.lastWord), neuron.id)
          << "allocation " << n << ": neuron " << neuron.id << " cannot be reached from its prefix";
    }
    const std::string written = modelBytes(memory);
    std::istringstream in(written);
    ASSERT_NO_THROW(loadMemoryFrom(memory, in, written.size(), "trained")) << "allocation " << n;
    if (!failure.reached) break;
  }
  // The tables training grows (neurons, vocabulary, word maps, links)
  // reallocate a few times each.
  EXPECT_GE(n, 5) << "training made fewer allocations than expected: " << n;
}

TEST_F(AllocationFailureTest, EveryFailedAllocationInLoadingLeavesTheModelUntouched) {
  Memory saved = trainedOnKnownPart(text());
  trainBatch(saved, trainingOptionsOf(settings), 0, static_cast<std::int32_t>(saved.corpus().size()));
  const std::string file = modelBytes(saved);
  trainCorpus(testing::lettersCorpus(u"abcabd"));
  const std::string before = modelBytes(memory);
  long n = 0;
  for (;; ++n) {
    std::istringstream in(file);
    const InjectedFailure failure = failAtAllocation(n, [&] { loadMemoryFrom(memory, in, file.size(), "file"); });
    if (!failure.thrown) break;
    ASSERT_EQ(modelBytes(memory), before) << "allocation " << n;
  }
  EXPECT_EQ(modelBytes(memory), file);
  // The reading buffers, the tables, the steps' futures, the word maps and
  // the index: no allocation per entry once the entries pass their checks.
  EXPECT_GT(n, 15) << "loading made fewer allocations than expected";
}

}  // namespace
}  // namespace corvane
