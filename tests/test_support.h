// Shared helpers for tests of the engine and its files.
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

// Rebuilds `memory`'s model from its stored parts after `change` has
// edited them (a MemoryBuilder&), as loading such a file would; the corpus
// stays.
template <typename Change>
void rebuildModel(Memory& memory, Change&& change) {
  MemoryBuilder b = MemoryBuilder::from(memory);
  change(b);
  Memory rebuilt = b.build();
  memory.replaceWith(rebuilt);
}

// Installs `corpus` and trains all of it, as a completed training run does.
inline void trainCorpus(Memory& memory, const Settings& settings, const Corpus& corpus) {
  memory.replaceCorpus(corpus);
  runTraining(memory, trainingOptionsOf(settings));
}

// `tokens` tokens: "b" at every `period`th position from the first, "a"
// elsewhere.
inline Corpus alternatingCorpus(std::size_t tokens, std::size_t period) {
  Corpus corpus;
  for (std::size_t k = 0; k < tokens; ++k) corpus.append(k % period ? u"a" : u"b");
  return corpus;
}

// "a b c" -> tokens a, b, c (the letters are the tokens, no spaces).
inline Corpus lettersCorpus(const std::u16string& letters) {
  Corpus corpus;
  for (char16_t c : letters)
    if (c != u' ') corpus.append(std::u16string(1, c));
  return corpus;
}

// Fixture that gives every test a fresh memory, default settings and
// random sources of its own.
class EngineTest : public ::testing::Test {
 protected:
  template <typename Change>
  void rebuildModel(Change&& change) {
    testing::rebuildModel(memory, std::forward<Change>(change));
  }
  void trainCorpus(const Corpus& corpus) { testing::trainCorpus(memory, settings, corpus); }

  Memory memory;
  Settings settings;
  RandomSources random;
};

}  // namespace corvane::testing
