// Saving, loading and pruning a memory file, measured against training the
// same memory in the same run, so that the ratios hold however loaded the
// machine is. Goals: loading at least 500 MB of file per second and at most
// 0.12 of the training time; saving no slower than loading; pruning at any
// activation no slower than loading. Each figure is the median of several
// runs. Also timed: the table of what pruning keeps at every minimum
// activation, which the window's Prune Model dialog builds when it opens.
// Usage: memory_file_bench CORPUS FOLDER (the file is written in FOLDER)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/prune.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training_run.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

double secondsFor(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of `runs` timings.
double medianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(secondsFor(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Takes every byte and keeps none: writing without a file or its fsync.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize size) override { return size; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: memory_file_bench CORPUS FOLDER\n");
    return 2;
  }
  const std::string file = (std::filesystem::path(argv[2]) / "bench.mem").string();
  constexpr int kRuns = 5;

  Memory memory;
  const Settings settings;
  const double training = medianSeconds(3, [&] {
    memory.clear();
    memory.replaceCorpus(tokenizeToCorpus(readCorpusText(argv[1])));
    runTraining(memory, trainingOptionsOf(settings));
  });
  // Each save writes a new file: replacing one leaves freeing the old one's
  // storage to a thread of its own, and back-to-back saves would time that
  // work of the previous save instead.
  int saved = 0;
  const double saving = medianSeconds(kRuns, [&] { saveMemory(memory, file + std::to_string(saved++)); });
  for (int k = 0; k < saved; ++k) std::filesystem::rename(file + std::to_string(k), file);
  const double writing = medianSeconds(kRuns, [&] {
    DiscardingBuffer discard;
    std::ostream out(&discard);
    writeMemoryTo(memory, out);
  });
  const double loading = medianSeconds(kRuns, [&] { loadMemory(memory, file); });
  const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  const std::string again = file + ".again";
  saveMemory(memory, again);
  const bool sameBytes = fileBytes(again) == fileBytes(file);

  std::printf("training (read, tokenize, train) %.3f s: %zu neurons, %.1f MB file\n", training, memory.neurons.size(),
              megabytes);
  std::printf("load %.3f s  %6.0f MB/s  %.3f of training\n", loading, megabytes / loading, loading / training);
  std::printf("save %.3f s  %6.0f MB/s  %.3f of training  %.2f of loading  (without the file and its fsync %.3f s)\n",
              saving, megabytes / saving, saving / training, saving / loading, writing);
  std::printf("the loaded model saves %s\n", sameBytes ? "the same bytes" : "DIFFERENT BYTES");
  for (std::int32_t minActivation : {2, 3, 5, 10}) {
    Memory pruned;
    const double pruning = medianSeconds(kRuns, [&] { pruned = pruneModel(memory, minActivation); });
    std::printf("prune at %2d: %.3f s  %.2f of loading: %zu neurons, %lld links\n", minActivation, pruning,
                pruning / loading, pruned.neurons.size(), static_cast<long long>(pruned.totals().linkCount));
  }
  std::int32_t wordsOnlyFrom = 0;
  const double counting = medianSeconds(kRuns, [&] { wordsOnlyFrom = PruneCountTable(memory).wordsOnlyFrom(); });
  std::printf("prune counts at every activation: %.3f s  %.2f of loading (only words stay from %d)\n", counting,
              counting / loading, wordsOnlyFrom);
  std::filesystem::remove(file);
  std::filesystem::remove(again);
  return sameBytes ? 0 : 1;
}
