// Writes the seed corpus of the fuzz targets: small valid memory files made
// by training, and short corpus files in every encoding the reader knows.
// Run from the build: make_seeds FUZZ_FOLDER (the seeds are checked in; run
// it again only to change them).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/statistics.h"
#include "engine/tokenizer.h"
#include "engine/training.h"
#include "persistence/memory_file.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// Binary mode keeps the line ends as given on every platform, and writing a std::string keeps its
// NUL bytes.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A model trained as the seeds need it; each seed starts from a fresh one.
struct SeedModel {
  // Trains the whole text, batch by batch. The corpus must be in place before the batches are
  // split, as their ranges come from its size, and the settings before their options are read.
  void trainText(const std::u16string& text, std::int32_t threshold, bool limitLayers) {
    memory.replaceCorpus(tokenizeToCorpus(text));
    settings.threshold = threshold;
    settings.limitLayers = limitLayers;
    for (const TrainingBatch& batch : splitIntoBatches(static_cast<std::int32_t>(memory.corpus().size())))
      trainBatch(memory, trainingOptionsOf(settings), batch.begin, batch.end);
  }

  void save(const fs::path& path) const {
    // Anything but a result of 1 counts as a failed seed; main catches nothing, so the throw ends
    // the run.
    if (saveMemory(memory, path.string()) != 1) throw std::runtime_error("nothing to save for " + path.string());
  }

  Memory memory;
  Settings settings;
  RandomSources random;
};

void writeMemorySeeds(const fs::path& folder) {
  fs::create_directories(folder);
  {
    SeedModel model;
    // Added by hand, without training, so no neuron joins the two words.
    model.memory.addWordNeuron(u"a");
    model.memory.addWordNeuron(u"b");
    model.save(folder / "two_words.mem");
  }
  {
    SeedModel model;
    // Spaces aside, "a b" comes six times, followed by c three times, d twice and e once, so one
    // context has several continuations.
    model.trainText(u"a b c a b d a b c a b e a b c a b d", 0, false);
    model.save(folder / "letters.mem");
  }
  const std::u16string verse = u"In the beginning God created the heaven and the earth. And the earth was without form, "
                               u"and void; and darkness was upon the face of the deep.\n";
  {
    SeedModel model;
    model.trainText(verse + verse + verse, 0, false);
    // The é puts a character outside ASCII into the saved name.
    model.memory.rename(u"Genesis \u00E9");
    model.save(folder / "verse.mem");
  }
  {
    SeedModel model;
    model.trainText(verse + verse, 1, true);
    // A fixed seed, so that a rerun draws the same numbers for the search.
    model.random.seed(3);
    model.settings.maxSearch = 1000;
    // Leaves searchParent fields set.
    generateText(model.memory, model.random, model.settings, u"the", u"earth", false);
    // Set after the search, which therefore ran without these exclusions.
    model.memory.setExcludedIds({2, 5});
    model.save(folder / "searched_excluded.mem");
  }
}

void writeCorpusSeeds(const fs::path& folder) {
  using namespace std::string_literals;
  fs::create_directories(folder);
  writeFile(folder / "utf8.txt", "In the beginning God created the heaven and the earth.\nAnd God said, Let there be light!\n");
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // the letters of "caf" would become part of \xBF.
  writeFile(folder / "utf8_bom_crlf.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 au lait;\r\n\"quoted\" - words?\r\n");
  // EF followed by "v" is not valid UTF-8, so without a mark the file is read as Latin-1. Its
  // lines end in CR alone.
  writeFile(folder / "latin1_cr.txt", "na\xEFve caf\xE9\rSo\xDF\r");
  // The s suffix keeps the NUL bytes. The last four bytes are the surrogate pair D83D DE00, and no
  // line end follows them.
  writeFile(folder / "utf16le.txt", "\xFF\xFE" "a\0 \0b\0\r\0\n\0\x3D\xD8\x00\xDE"s);
  writeFile(folder / "utf16be.txt", "\xFE\xFF\0H\0i\0,\0 \0\xC9\0t\0\xE9\0\n"s);
  // The third value, 0x0001F600, lies above U+FFFF and must become a surrogate pair.
  writeFile(folder / "utf32le.txt", "\xFF\xFE\0\0" "a\0\0\0.\0\0\0\x00\xF6\x01\0\n\0\0\0"s);
  // After the mark come one whole unit, "b", and two stray bytes, which the reader turns into one
  // replacement character.
  writeFile(folder / "utf32be_odd.txt", "\0\0\xFE\xFF\0\0\0b\0\0"s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds FUZZ_FOLDER\n";
    return 2;
  }
  const fs::path root = argv[1];
  writeMemorySeeds(root / "corpus" / "memory_file");
  writeCorpusSeeds(root / "corpus" / "corpus_reader");
  return 0;
}
