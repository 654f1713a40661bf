// Shared helpers for tests that use the process-wide engine state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/random.h"
#include "engine/memory_builder.h"
#include "engine/memory_check.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training.h"
#include "engine/training_run.h"
#include "sample_corpora.h"

namespace corvane::testing {

// The whole content of a file ("" when it cannot be read).
inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder of the test's own below the system's temporary folder, empty at
// the start and removed with the object.
class TestFolder {
 public:
  explicit TestFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Puts every global back to its start-up state.
inline void resetEngine() {
  memory.setExcludedIds({});
  memory.corpus.clear();
  clearMemory();
  settings = defaultSettings;
}

// Rebuilds the process-wide model from its stored parts after `change`
// has edited them (a MemoryBuilder&), as loading such a file would; the
// corpus stays.
template <typename Change>
void rebuildModel(Change&& change) {
  MemoryBuilder b = MemoryBuilder::from(memory);
  change(b);
  Memory rebuilt = b.build();
  memory.replaceWith(rebuilt);
}

// Installs `corpus` and trains all of it, as a completed training run does.
inline void trainCorpus(const Corpus& corpus) {
  memory.corpus = corpus;
  runTraining(memory, trainingOptionsOf(settings));
}

// "a b c" -> tokens a, b, c (the letters are the tokens, no spaces).
inline Corpus lettersCorpus(const std::u16string& letters) {
  Corpus corpus;
  for (char16_t c : letters)
    if (c != u' ') corpus.append(std::u16string(1, c));
  return corpus;
}

// Fixture that starts every test from a fresh engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
  void TearDown() override { resetEngine(); }

  RandomSources random;
};

}  // namespace corvane::testing
