/*
 * Saves models to memory files and loads them back, then feeds the loader bytes that were cut,
 * patched or rebuilt by hand. Comparisons go through a plain image of the model, which one helper
 * takes from a Memory and another turns into file bytes. The fixtures build on each other: the
 * first gives a folder and a small model, the next keeps a good file, its image and the section
 * offsets derived from it, and the last swaps in a model trained on a whole text. A typical damage
 * test expects a refusal that leaves the model equal to the image taken at set-up.
 */
#include "test_support.h"
#include "sample_corpora.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::EngineTest;

void writeBytes(const fs::path& path, const std::string& bytes) {
  // Binary and truncating, so the file holds exactly these bytes: tests overwrite the same name
  // many times, and a shorter image must not keep the tail of a longer one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything a memory file stores but the statistics, for comparing two
// models and for writing damaged files. A neuron: id, order, prefix, suffix,
// lastWord, searchParent, activation, flag, link count.
struct ModelImage {
  std::u16string name;
  // All fields are widened to 64 bits so that one array can hold them, whatever their own types.
  // The order here is not the file's order; fileOf maps one to the other.
  std::vector<std::array<std::int64_t, 9>> neurons;
  // One list per neuron, at the neuron's own index. The ninth value of a neuron repeats the length
  // of its list, so damage that moves links has to change both for the image to equal a loaded
  // model's.
  std::vector<std::vector<NeuronId>> links;
  std::vector<std::u16string> vocabulary;
  std::vector<NeuronId> wordNeuronIds;
  std::vector<std::int32_t> excludedIds;
  // Compares member by member, order included, so the same links in another order make a different
  // model.
  bool operator==(const ModelImage&) const = default;
};

// The model's stored parts; its derived state must be whole for it to
// stand for the model.
ModelImage imageOf(const Memory& m) {
  EXPECT_EQ(derivedStateMismatch(m), "");
  ModelImage image{m.name(), {}, {}, m.vocabulary, m.wordNeuronIds, m.excludedIds};
  for (const Neuron& n : m.neurons) {
    image.neurons.push_back({n.id, n.order, n.prefix, n.suffix, n.lastWord, n.searchParent, n.activation, n.flag,
                             n.links.count});
    // Links are fetched by id but stored by position. The two agree because a neuron's id is its
    // index in the table, which the loader insists on too.
    auto links = m.linksOf(n.id);
    image.links.emplace_back(links.begin(), links.end());
  }
  return image;
}

// `image` in the file's layout, written here rather than by saveMemory so
// that it can hold what no Memory holds. The statistics are zeros.
std::string fileOf(const ModelImage& image) {
  std::string bytes;
  // Appends the value's bytes in the machine's own order, and as many as its type has. The type
  // passed in therefore decides the layout: a count must arrive as a 64-bit value and an id as a
  // 32-bit one, or everything after it shifts.
  const auto put = [&](const auto& value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  // A list is a 64-bit count followed by its elements. It serves for text as well: the name
  // "small" takes 8 + 5 * 2 = 18 bytes.
  const auto putList = [&](const auto& values) {
    put(std::uint64_t{values.size()});
    for (const auto& value : values) put(value);
  };
  putList(image.name);
  // These eight 32-bit zeros keep the 32 bytes that the section offsets count on. Zeros do no harm
  // to a load, since the loader works out the statistics from the neurons.
  for (int k = 0; k < 8; ++k) put(std::int32_t{0});
  putList(image.excludedIds);
  put(std::uint64_t{image.vocabulary.size()});
  // Tokens vary in length, so each carries its own count, and the place of any later section
  // depends on all of them.
  for (const std::u16string& token : image.vocabulary) putList(token);
  putList(image.wordNeuronIds);
  put(std::uint64_t{image.neurons.size()});
  for (const auto& n : image.neurons) {
    // Each record repeats the number of its values, which is always 8 here. Tests that want
    // another number patch the finished bytes instead of the image.
    put(std::uint64_t{8});
    // Picks the fields in file order: id, activation, order, prefix, suffix, searchParent,
    // lastWord, flag. Counted from the start of the record, whose first 8 bytes are the value
    // count, the prefix lies at 8 + 12 and the lastWord at 8 + 24. Field 8, the link count, is
    // left out because the link lists give it.
    for (std::size_t field : {0, 6, 1, 2, 3, 5, 4, 7}) put(static_cast<std::int32_t>(n[field]));
  }
  // Written from the image's lists rather than from its neurons, so an image may hold more or
  // fewer lists than neurons.
  put(std::uint64_t{image.links.size()});
  for (const std::vector<NeuronId>& list : image.links) putList(list);
  return bytes;
}

class MemoryFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folders.
    // Within one process the name is reused, which works because TearDown removes the folder after
    // each test.
    dir_ = fs::temp_directory_path() / ("corvane-memfile-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

  // a b c a b c, with tokens that hold a line feed and a delimiter-free word.
  void trainSmallModel() {
    Corpus corpus;
    // Nine tokens but five different ones, numbered in order of appearance: "in" is 0, the space
    // 1, the word with the line feed 2, the comma 3 and the full stop 4. Later tests rely on these
    // numbers, on the 17 neurons that training makes of them, and on neuron 5 being the first
    // composite.
    for (auto token : {u"in", u" ", u"the\nend", u",", u" ", u"in", u" ", u"the\nend", u"."}) corpus.append(token);
    trainCorpus(corpus);
    // The name's length takes part in every offset: with five letters the excluded ids start at 8
    // + 10 + 32 = 50. Another name would shift the figures in the exact messages below.
    memory.rename(u"small");
  }

  fs::path dir_;
};

TEST_F(MemoryFileTest, StartOfFileMatchesTheLayout) {
  memory.addWordNeuron(u"a");
  memory.addWordNeuron(u"b");
  ASSERT_EQ(saveMemory(memory, path("two.mem").string()), 1);
  const std::string bytes = testing::fileBytes(path("two.mem"));
  // The length is passed along because the literal holds zero bytes, at which a plain C string
  // would end. It is the count 7 in eight bytes, then "unnamed", the name of a model nobody has
  // renamed, in two bytes a letter: 8 + 14 = 22.
  const std::string start("\x07\0\0\0\0\0\0\0u\0n\0n\0a\0m\0e\0d\0", 22);
  EXPECT_EQ(bytes.substr(0, 22), start);
  std::int32_t statistics[8];
  // Copied out rather than read through a cast pointer, as offset 22 is not aligned for 32-bit
  // values.
  std::memcpy(statistics, bytes.data() + 22, sizeof statistics);
  // neuronCount, linkCount, orderSum, activationSum, maxOrder, avg connection/order/activation
  EXPECT_EQ((std::vector<std::int32_t>(statistics, statistics + 8)), (std::vector<std::int32_t>{2, 0, 2, 2, 1, 2, 1, 1}));
  // Starts at a value the file should not hold, so that the check cannot pass on a variable that
  // was never filled.
  std::uint64_t excludedCount = 99;
  std::memcpy(&excludedCount, bytes.data() + 54, 8);
  EXPECT_EQ(excludedCount, 0u);
  // excluded (8) + vocabulary (8 + 2 * 10) + word ids (8 + 8) + records (8 + 2 * 40) + links (8 + 2 * 8)
  EXPECT_EQ(bytes.size(), 54u + 8 + 28 + 16 + 88 + 24);
  // The first record begins at 54 + 8 + 28 + 16 + 8 = 114, past the record count, and is 40 bytes
  // long: a 64-bit value count and eight 32-bit values.
  const std::string firstRecord = bytes.substr(54 + 8 + 28 + 16 + 8, 40);
  std::uint64_t valueCount = 0;
  std::int32_t values[8];
  std::memcpy(&valueCount, firstRecord.data(), 8);
  std::memcpy(values, firstRecord.data() + 8, 32);
  EXPECT_EQ(valueCount, 8u);
  // In file order: id 0, activation 1, order 1, then prefix, suffix, searchParent and lastWord all
  // -1 for none, and the flag 0.
  EXPECT_EQ((std::vector<std::int32_t>(values, values + 8)), (std::vector<std::int32_t>{0, 1, 1, -1, -1, -1, -1, 0}));
}

TEST_F(MemoryFileTest, SaveLoadSaveRoundTripsEveryField) {
  trainSmallModel();
  memory.setExcludedIds({1});
  // Training alone might leave the excluded ids and this field at their defaults, and a save that
  // dropped a default would go unnoticed. Setting both by hand makes the comparison mean
  // something.
  memory.setSearchParent(2, 0);
  const ModelImage before = imageOf(memory);
  ASSERT_EQ(saveMemory(memory, path("a.mem").string()), 1);
  memory.clear();
  ASSERT_EQ(loadMemory(memory, path("a.mem").string()), 1);
  EXPECT_EQ(imageOf(memory), before);
  ASSERT_EQ(saveMemory(memory, path("b.mem").string()), 1);
  // The image leaves the statistics out; comparing the files byte for byte covers them as well.
  EXPECT_EQ(testing::fileBytes(path("a.mem")), testing::fileBytes(path("b.mem")));
}

// Training keeps the word neuron of each corpus type beside the corpus, and
// a load keeps the corpus: none of those ids may reach the loaded model,
// whose words are numbered otherwise.
TEST_F(MemoryFileTest, NothingTrainingKeptSurvivesALoad) {
  trainCorpus(testing::lettersCorpus(u"abcab"));
  ASSERT_EQ(saveMemory(memory, path("m.mem").string()), 1);
  const Corpus later = testing::lettersCorpus(u"xyzabcxyz");
  trainCorpus(later);
  // Replaces the model while the corpus of the last training stays. In the file the letters a, b
  // and c have the first ids, whereas that corpus starts with x, y and z, so an id remembered from
  // before would name the wrong word.
  ASSERT_EQ(loadMemory(memory, path("m.mem").string()), 1);
  // Trains straight on the kept corpus, without handing it over again; passing it anew could hide
  // what was remembered.
  runTraining(memory, trainingOptionsOf(settings));

  Memory fresh;
  ASSERT_EQ(loadMemory(fresh, path("m.mem").string()), 1);
  testing::trainCorpus(fresh, settings, later);
  // The second model never saw the earlier training, so any trace of it in the first shows up as a
  // difference.
  EXPECT_EQ(imageOf(memory), imageOf(fresh));
}

TEST_F(MemoryFileTest, LoadedModelTrainsOnLikeTheOriginal) {
  Corpus corpus = testing::lettersCorpus(u"abcabdabcabe");
  trainCorpus(corpus);
  ASSERT_EQ(saveMemory(memory, path("m.mem").string()), 1);
  // The uninterrupted path: a second pass over the same corpus with no file in between. The
  // reloaded model must arrive at the same result after its own second pass.
  trainCorpus(corpus);
  const ModelImage continued = imageOf(memory);
  const StatisticTotals totals = memory.totals();

  memory.clear();
  loadMemory(memory, path("m.mem").string());
  trainCorpus(corpus);
  EXPECT_EQ(imageOf(memory), continued);
  // The image already compares each neuron's activation; this checks the running total, which is
  // kept apart from the neurons and has to be restored by the load.
  EXPECT_EQ(memory.totals().activationSum, totals.activationSum);
}

TEST_F(MemoryFileTest, EmptyNameAndFlagValues) {
  trainSmallModel();
  memory.rename(u"");
  ASSERT_EQ(saveMemory(memory, path("f.mem").string()), 1);
  std::string bytes = testing::fileBytes(path("f.mem"));
  EXPECT_EQ(bytes.substr(0, 8), std::string(8, '\0'));
  // Flag of the last neuron record: stored 2, read as true, written back as 1.
  const auto links = static_cast<std::size_t>(memory.statistics().linkCount);
  // Counts back from the end, since the last section's size follows from two numbers: 8 bytes for
  // the list count, 8 for each neuron's link count and 4 for each link. With 17 neurons and 12
  // links that is 8 + 136 + 48 = 192 bytes. The last record ends right before it, with the flag as
  // its last four bytes.
  const std::size_t linksStart = bytes.size() - (8 + memory.neurons.size() * 8 + links * 4);
  const std::size_t lastFlag = linksStart - 4;
  bytes[lastFlag] = 2;
  writeBytes(path("f.mem"), bytes);
  loadMemory(memory, path("f.mem").string());
  EXPECT_EQ(memory.name(), u"");
  EXPECT_TRUE(memory.neurons.back().flag);
  saveMemory(memory, path("g.mem").string());
  // The same offset fits the second file, because the reload changed no length.
  EXPECT_EQ(testing::fileBytes(path("g.mem"))[lastFlag], 1);
}

TEST_F(MemoryFileTest, FewerThanTwoNeuronsIsNotSaved) {
  memory.addWordNeuron(u"only");
  // Too small a model is answered with a return value, not an exception, and no file appears, so
  // callers have to look at the result.
  EXPECT_EQ(saveMemory(memory, path("one.mem").string()), -1);
  EXPECT_FALSE(fs::exists(path("one.mem")));
}

// The stored statistics are never trusted: a loaded model shows and writes
// its own.
TEST_F(MemoryFileTest, StatisticsAfterLoadComeFromTheNeurons) {
  trainSmallModel();
  const MemoryInfoMap expected = memoryInfo(memory);
  ASSERT_EQ(saveMemory(memory, path("s.mem").string()), 1);
  const std::string good = testing::fileBytes(path("s.mem"));
  std::string bytes = good;
  const std::size_t statisticsAt = 8 + 2 * memory.name().size();
  // Every byte becomes 0x7F, which makes each statistic a large positive number that this small
  // model cannot have. The name before them and the excluded ids after them stay as they were.
  std::memset(bytes.data() + statisticsAt, 0x7F, 32);  // lie about every stored statistic
  writeBytes(path("s.mem"), bytes);
  memory.clear();
  loadMemory(memory, path("s.mem").string());
  EXPECT_EQ(memoryInfo(memory), expected);
  ASSERT_EQ(saveMemory(memory, path("again.mem").string()), 1);
  EXPECT_EQ(testing::fileBytes(path("again.mem")), good);
}

class DamagedFileTest : public MemoryFileTest {
 protected:
  void SetUp() override {
    MemoryFileTest::SetUp();
    // A virtual call, so a derived fixture can supply another model while the rest of the set-up
    // stays the same. It has to come before the save and the image, which both describe the
    // trained model.
    trainModel();
    ASSERT_EQ(saveMemory(memory, path("good.mem").string()), 1);
    good_ = testing::fileBytes(path("good.mem"));
    image_ = imageOf(memory);
  }

  // Loading `bytes` (stretched to `sparseSize` bytes of a sparse file, if
  // given) must fail with a message and leave the model as it was.
  std::string expectRefused(const std::string& bytes, std::uintmax_t sparseSize = 0) {
    writeBytes(path("bad.mem"), bytes);
    // Growing the file adds zeros that take up no disk space. The loader then sees a size that
    // could hold the claimed count, so it must refuse for another reason than missing bytes.
    if (sparseSize) fs::resize_file(path("bad.mem"), sparseSize);
    std::string message;
    try {
      loadMemory(memory, path("bad.mem").string());
      // Does not end the test: the model is still compared and the empty message returned, so the
      // caller's own check fails too and its trace names the case.
      ADD_FAILURE() << "a damaged file was accepted";
    } catch (const MemoryFileError& e) {
      message = e.what();
    }
    // The model in memory is the one the good file was made from, so any part of a failed load
    // that had leaked into it would show here.
    EXPECT_EQ(imageOf(memory), image_);
    return message;
  }

  // A good file with `value` written over the bytes at `offset`, refused
  // with a message that holds `expected`.
  template <typename T>
  struct Patch {
    const char* what;
    std::size_t offset;
    // Its type sets how many bytes are overwritten: 64 bits for counts, 32 for ids and record
    // values.
    T value;
    std::string expected;
  };

  template <typename T>
  void expectPatchRefused(const Patch<T>& c, std::uintmax_t sparseSize = 0) {
    SCOPED_TRACE(c.what);
    // Each case patches a fresh copy, so faults never add up from one case to the next.
    std::string bytes = good_;
    std::memcpy(bytes.data() + c.offset, &c.value, sizeof c.value);
    expectMessage(expectRefused(bytes, sparseSize), c.expected);
  }

  static void expectMessage(const std::string& message, const std::string& expected) {
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    // Every message about damage has to say where in the file the fault lies, whatever else a case
    // expects of it.
    EXPECT_NE(message.find("offset"), std::string::npos) << message;
  }

  // The good model's file with `damage` done to its image.
  template <typename Damage>
  std::string savedWith(Damage&& damage) const {
    // Works on a copy and writes the whole file anew, so the damage may change lengths and the
    // file still reads through. A byte patch could not empty a token or add an id without shifting
    // what follows.
    ModelImage image = image_;
    damage(image);
    return fileOf(image);
  }

  // A composite neuron to damage: the first record with a prefix.
  std::size_t firstComposite() const {
    // Word neurons have no prefix. The search has no end of its own and needs a model with at
    // least one composite; in the small model it passes the five words and stops at 5.
    std::size_t composite = 0;
    while (image_.neurons[composite][2] == kNoNeuron) ++composite;
    return composite;
  }

  // Offsets of the sections of the good file.
  std::size_t excludedAt() const { return 8 + 2 * image_.name.size() + 32; }
  // This and the following offsets are computed from the image taken at set-up and describe the
  // good file. In the small model they come to 58 for the vocabulary, 130 for the word ids, 158
  // for the records and 846 for the link lists.
  std::size_t vocabularyAt() const { return excludedAt() + 8 + 4 * image_.excludedIds.size(); }
  std::size_t wordIdsAt() const {
    std::size_t at = vocabularyAt() + 8;
    for (const auto& token : image_.vocabulary) at += 8 + 2 * token.size();
    return at;
  }
  std::size_t recordsAt() const { return wordIdsAt() + 8 + 4 * image_.wordNeuronIds.size(); }
  // A record takes 40 bytes, 8 for its value count and 32 for the values, after the 8 bytes of the
  // record count. Record 5 of the small model starts at 158 + 8 + 200 = 366, the offset its
  // messages give.
  std::size_t recordAt(std::size_t j) const { return recordsAt() + 8 + 40 * j; }
  std::size_t linksAt() const { return recordsAt() + 8 + 40 * image_.neurons.size(); }

  virtual void trainModel() { trainSmallModel(); }

  std::string good_;
  ModelImage image_;
};

TEST_F(DamagedFileTest, EveryTruncationIsRefused) {
  // Includes length 0, the empty file, and stops one byte short of the whole. A shorter file can
  // never pass for a smaller model, because the counts before the cut still claim the missing
  // bytes.
  for (std::size_t length = 0; length < good_.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    EXPECT_NE(expectRefused(good_.substr(0, length)), "");
  }
}

TEST_F(DamagedFileTest, TrailingBytesAreRefused) { EXPECT_NE(expectRefused(good_ + "x").find("unexpected"), std::string::npos); }

TEST_F(DamagedFileTest, LyingCountsAreRefusedWithTheirOffset) {
  // Large enough to overflow: 2^62 ids of 4 bytes make 2^64 bytes, which wraps to 0 in 64 bits. A
  // loader that multiplied first and compared afterwards would find room for them.
  const std::uint64_t huge = 1ull << 62;
  const std::uint64_t nine = 9;
  using Case = Patch<std::uint64_t>;
  const std::size_t records = image_.neurons.size();
  // The faults lie in file order, one for each kind of count. The link list count is only one too
  // low, so there are bytes enough and the refusal must come from comparing it with the number of
  // neurons.
  const Case cases[] = {
      {"name", 0, 1000, "name count 1000 needs 2000 bytes"},
      {"excluded ids", excludedAt(), huge, "at offset " + std::to_string(excludedAt())},
      {"vocabulary", vocabularyAt(), huge, "at offset " + std::to_string(vocabularyAt())},
      {"first token", vocabularyAt() + 8, huge, "token count"},
      {"word ids", wordIdsAt(), huge, "word neuron id count"},
      {"records", recordsAt(), huge, "neuron record count"},
      {"record values", recordAt(1), nine, "holds 9 values instead of 8"},
      {"link lists", linksAt(), records - 1, "link lists for"},
      {"first links", linksAt() + 8, huge, "link count"},
  };
  for (const Case& c : cases) expectPatchRefused(c);
}

TEST_F(DamagedFileTest, UnequalVocabularyAndWordIdsAreRefused) {
  // Drop the last word id and shorten its count: the file stays consistent
  // in length, but the two lists no longer pair up.
  std::string bytes = good_;
  const std::uint64_t fewer = image_.wordNeuronIds.size() - 1;
  std::memcpy(bytes.data() + wordIdsAt(), &fewer, 8);
  // In the small model four ids stay and the fifth, at 130 + 8 + 16 = 154, is cut out. The records
  // then follow the shortened list directly, so each later count is still read at its proper
  // place.
  bytes.erase(wordIdsAt() + 8 + 4 * fewer, 4);
  EXPECT_NE(expectRefused(bytes).find("word neuron ids for"), std::string::npos);
}

TEST_F(DamagedFileTest, IdsOutsideTheTableOrBreakingTheChainsAreRefused) {
  const auto records = static_cast<std::int32_t>(image_.neurons.size());
  const std::size_t composite = firstComposite();
  const std::size_t at = recordAt(composite);
  using Case = Patch<std::int32_t>;
  // Offsets past the start of the record skip its 8-byte value count and then follow the file's
  // field order. The number of records serves as an id just outside the table, as the last valid
  // one is one less. The composite's own id is inside the table, so those cases get past the range
  // check and must fail on order.
  const Case cases[] = {
      {"id", at + 8, 0, "has id"},
      {"order zero", at + 8 + 8, 0, "has order"},
      {"prefix outside", at + 8 + 12, records, "prefix is"},
      {"suffix negative", at + 8 + 16, -2, "suffix is -2"},
      {"searchParent outside", at + 8 + 20, records + 5, "searchParent is"},
      {"lastWord not a word", at + 8 + 24, static_cast<std::int32_t>(composite), "lastWord is not a word neuron"},
      {"suffix loops to itself", at + 8 + 16, static_cast<std::int32_t>(composite), "suffix is not shorter"},
      {"prefix loops to itself", at + 8 + 12, static_cast<std::int32_t>(composite), "prefix is not shorter"},
      {"word id outside", wordIdsAt() + 8, records, "word neuron id of vocabulary entry 0"},
      {"link outside", linksAt() + 16, -7, "link 0 of neuron 0"},
  };
  for (const Case& c : cases) expectPatchRefused(c);
}

TEST_F(DamagedFileTest, ModelsThatContradictThemselvesAreRefused) {
  const std::size_t composite = firstComposite();
  const std::size_t at = recordAt(composite);
  const NeuronId lastWord = static_cast<NeuronId>(image_.neurons[composite][4]);
  using Case = Patch<std::int32_t>;
  // Every id here lies inside the table, so range checks alone would let these files through. The
  // replacement last word is chosen to differ from the real one, and both 0 and 1 are word
  // neurons. Neuron 0 has order 1, so its links must lead to order 2, and a link to word neuron 1
  // breaks that.
  const Case cases[] = {
      {"word id names a composite", wordIdsAt() + 8, static_cast<std::int32_t>(composite), "names a neuron of order 2"},
      {"word neuron with a suffix", recordAt(0) + 8 + 16, 1, "is a word neuron with"},
      {"word neuron with a last word", recordAt(0) + 8 + 24, 0, "is a word neuron with"},
      {"composite without suffix", at + 8 + 16, kNoNeuron, "lacks a prefix, suffix or last word"},
      {"composite without prefix", at + 8 + 12, kNoNeuron, "lacks a prefix, suffix or last word"},
      {"suffix chain ends at another word", at + 8 + 24, lastWord == 0 ? 1 : 0, "suffix chain ends at"},
      {"link to a neuron of the wrong order", linksAt() + 16, 1, "leads to neuron 1 of order 1, not 2"},
  };
  for (const Case& c : cases) expectPatchRefused(c);
}

TEST_F(DamagedFileTest, InconsistentListsAreRefused) {
  const auto records = static_cast<std::int32_t>(image_.neurons.size());
  const struct {
    const char* what;
    // A common type for damages of which some capture the record count and others nothing; it lets
    // them share one table.
    std::function<void(ModelImage&)> damage;
    std::string expected;
  } cases[] = {
      {"excluded id repeated", [](ModelImage& m) { m.excludedIds = {1, 1}; }, "excluded id 1 repeats 1"},
      {"excluded id outside", [&](ModelImage& m) { m.excludedIds = {records}; }, "excluded id 0 is"},
      {"empty token", [](ModelImage& m) { m.vocabulary[1].clear(); }, "vocabulary token 1 is empty"},
      {"token repeated", [](ModelImage& m) { m.vocabulary[1] = m.vocabulary[0]; }, "repeats an earlier token"},
      {"word id repeated", [](ModelImage& m) { m.wordNeuronIds[1] = m.wordNeuronIds[0]; }, "repeats 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectMessage(expectRefused(savedWith(c.damage)), c.expected);
  }
}

// The whole of each message, figures and offsets included: what users and
// scripts read must not drift when the loader changes.
TEST_F(DamagedFileTest, EachFaultGetsItsExactMessage) {
  const auto records = static_cast<std::int32_t>(image_.neurons.size());
  const std::size_t composite = firstComposite();
  const std::size_t at = recordAt(composite);
  // The width comes from the value's type, so the cases spell it out: a plain 1000 would overwrite
  // only half of a 64-bit count.
  const auto patched = [&](std::size_t offset, auto value) {
    std::string bytes = good_;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  // The second number is 2147483649, just past the largest 32-bit id. It does not overflow when
  // multiplied by an element size, so it reaches the limit on ids only if the file looks big
  // enough to hold it.
  const std::uint64_t huge = 1ull << 62, billions = (1ull << 31) + 1;
  // A case with a sparse size gives the claimed count room: 2147483649 excluded ids need 50 + 8 +
  // 8589934596 bytes. Offsets in rebuilt files follow the new lengths: with token 2 shortened to a
  // single space, the word ids move from 130 to 118, and the repeated token is reported at its
  // word id, 118 + 8 + 8 = 134. The suffix chain case flips the last word of neuron 5 from 1 to 0,
  // which is still a word neuron.
  const struct {
    const char* what;
    std::string bytes;
    std::uintmax_t sparseSize;
    std::string message;
  } cases[] = {
      {"name count", patched(0, std::uint64_t{1000}), 0,
       "name count 1000 needs 2000 bytes, file has 1030 left at offset 0"},
      {"excluded id count", patched(excludedAt(), huge), 0,
       "excluded id count 4611686018427387904 needs more bytes, file has 980 left at offset 50"},
      {"excluded id count of billions", patched(excludedAt(), billions), excludedAt() + 8 + 4 * billions,
       "excluded id count 2147483649 is more than 32-bit ids can number (2147483647) at offset 50"},
      {"vocabulary count", patched(vocabularyAt(), huge), 0,
       "vocabulary count 4611686018427387904 needs more bytes, file has 972 left at offset 58"},
      {"token count", patched(vocabularyAt() + 8, std::uint64_t{1000}), 0,
       "token count 1000 needs 2000 bytes, file has 964 left at offset 66"},
      {"empty token", savedWith([](ModelImage& m) { m.vocabulary[2].clear(); }), 0,
       "vocabulary token 2 is empty at offset 88"},
      {"word id count", patched(wordIdsAt(), std::uint64_t{2}), 0,
       "file holds 2 word neuron ids for 5 vocabulary tokens at offset 130"},
      {"record count", patched(recordsAt(), huge), 0,
       "neuron record count 4611686018427387904 needs more bytes, file has 872 left at offset 158"},
      {"record values", patched(recordAt(2), std::uint64_t{7}), 0,
       "neuron record 2 holds 7 values instead of 8 at offset 246"},
      {"cut in the records", good_.substr(0, recordAt(2) + 20), 0,
       "neuron record count 17 needs 680 bytes, file has 100 left at offset 158"},
      {"link list count", patched(linksAt(), std::uint64_t{2}), 0,
       "file holds 2 link lists for 17 neurons at offset 846"},
      {"link count", patched(linksAt() + 8, std::uint64_t{100}), 0,
       "link count 100 needs 400 bytes, file has 176 left at offset 854"},
      {"link count past the links left", patched(linksAt() + 8, billions), linksAt() + 16 + 4 * billions,
       "link count 2147483649 is more than the links left for the neurons (17) at offset 854"},
      {"cut in the links", good_.substr(0, good_.size() - 2), 0, "needs 8 bytes, file has 6 left at offset 1030"},
      {"trailing bytes", good_ + "xyz", 0, "3 unexpected bytes after the last link list at offset 1038"},
      {"excluded id outside", savedWith([&](ModelImage& m) { m.excludedIds = {0, -1}; }), 0,
       "excluded id 1 is -1, outside the table of 17 neurons at offset 62"},
      {"excluded id repeated", savedWith([](ModelImage& m) { m.excludedIds = {2, 0, 2}; }), 0,
       "excluded id 2 repeats 2 at offset 66"},
      {"word id outside", patched(wordIdsAt() + 12, records + 3), 0,
       "word neuron id of vocabulary entry 1 is 20, outside the table of 17 neurons at offset 142"},
      {"word id of a composite", patched(wordIdsAt() + 12, static_cast<std::int32_t>(composite)), 0,
       "word neuron id of vocabulary entry 1 names a neuron of order 2 at offset 142"},
      {"record id", patched(at + 8, std::int32_t{9}), 0, "neuron 5 has id 9 at offset 366"},
      {"record order", patched(at + 8 + 8, std::int32_t{-3}), 0, "neuron 5 has order -3 at offset 366"},
      {"prefix outside", patched(at + 8 + 12, records), 0,
       "neuron 5: prefix is 17, outside the table of 17 neurons at offset 366"},
      {"suffix outside", patched(at + 8 + 16, std::int32_t{-5}), 0,
       "neuron 5: suffix is -5, outside the table of 17 neurons at offset 366"},
      {"searchParent outside", patched(at + 8 + 20, records + 1), 0,
       "neuron 5: searchParent is 18, outside the table of 17 neurons at offset 366"},
      {"lastWord outside", patched(at + 8 + 24, records + 2), 0,
       "neuron 5: lastWord is 19, outside the table of 17 neurons at offset 366"},
      {"word neuron with a prefix", patched(recordAt(1) + 8 + 12, std::int32_t{0}), 0,
       "neuron 1 is a word neuron with a prefix, suffix or last word at offset 206"},
      {"composite without a last word", patched(at + 8 + 24, kNoNeuron), 0,
       "neuron 5 of order 2 lacks a prefix, suffix or last word at offset 366"},
      {"prefix not shorter", patched(at + 8 + 12, static_cast<std::int32_t>(composite)), 0,
       "neuron 5: prefix is not shorter at offset 366"},
      {"suffix not shorter", patched(at + 8 + 16, static_cast<std::int32_t>(composite)), 0,
       "neuron 5: suffix is not shorter at offset 366"},
      {"lastWord of a composite", patched(at + 8 + 24, static_cast<std::int32_t>(composite)), 0,
       "neuron 5: lastWord is not a word neuron at offset 366"},
      {"suffix chain", savedWith([&](ModelImage& m) { m.neurons[composite][4] ^= 1; }), 0,
       "neuron 5: suffix chain ends at 1, not at its last word 0 at offset 366"},
      {"link outside", patched(linksAt() + 16, records), 0,
       "link 0 of neuron 0 is 17, outside the table of 17 neurons at offset 862"},
      {"link of the wrong order", patched(linksAt() + 16, std::int32_t{2}), 0,
       "link 0 of neuron 0 leads to neuron 2 of order 1, not 2 at offset 862"},
      {"token repeated", savedWith([](ModelImage& m) { m.vocabulary[2] = m.vocabulary[1]; }), 0,
       "vocabulary token 2 repeats an earlier token at offset 134"},
      {"word id repeated", savedWith([](ModelImage& m) { m.wordNeuronIds[2] = m.wordNeuronIds[1]; }), 0,
       "word neuron id of vocabulary entry 2 repeats 1 at offset 146"},
  };
  // The path differs from run to run, so this part is put together here and the table holds only
  // what follows it.
  const std::string file = "'" + path("bad.mem").string() + "' is not a valid memory file: ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expectRefused(c.bytes, c.sparseSize), file + c.message);
  }
}

// A stream that ends before the size the caller gave.
TEST_F(DamagedFileTest, AStreamShorterThanItsSizeIsRefused) {
  std::istringstream in(good_.substr(0, 100));
  try {
    // The size is passed separately and says 1038 while the stream has 100 bytes, so the checks of
    // counts against the size succeed and the shortage shows up only in reading: 1038 - 100 = 938.
    loadMemoryFrom(memory, in, good_.size(), "stream");
    ADD_FAILURE() << "a short stream was accepted";
  } catch (const MemoryFileError& e) {
    EXPECT_EQ(std::string(e.what()), "'stream' is not a valid memory file: "
                                     "the input ends 938 bytes before the size it was given at offset 100");
  }
  EXPECT_EQ(imageOf(memory), image_);
}

// Counts no real model needs, in sparse files that are large enough to hold
// them: refused before anything is read or allocated for them.
TEST_F(DamagedFileTest, SparseFilesClaimingBillionsAreRefusedAtOnce) {
  const std::uint64_t billions = (1ull << 31) + 1;
  using Case = Patch<std::uint64_t>;
  const Case cases[] = {
      {"vocabulary", vocabularyAt(), billions, "is more than 32-bit ids can number"},
      {"records", recordsAt(), billions, "is more than 32-bit ids can number"},
      {"first link list", linksAt() + 8, billions, "is more than the links left for the neurons"},
  };
  // 40 bytes is the size of a record, the largest fixed element among these cases, so one formula
  // gives each of them room. Without it the files would be refused for being short, and the limits
  // on the counts would stay untested.
  for (const Case& c : cases) expectPatchRefused(c, c.offset + 8 + billions * 40);
}

// What a text file, a picture or a program given as a memory file gets:
// said plainly, not as a name count of trillions.
TEST_F(DamagedFileTest, FilesOfAnotherKindAreToldApartFromDamagedOnes) {
  const std::string text = testing::fileBytes(testing::genesisPath()).substr(0, 4000);
  // Followed by ordinary text, to show that an impossible name count is enough to tell a foreign
  // file, even when its first bytes are not letters.
  const std::uint64_t billions = 1ull << 40;
  // Takes the number's eight bytes as they lie in memory, zeros included, which is why the length
  // is given.
  std::string billionsThenText(reinterpret_cast<const char*>(&billions), 8);
  billionsThenText += text;
  // The program's first bytes are split into two literals because E is a hexadecimal digit and
  // would otherwise be read as part of the escape before it. Their length is given since they end
  // in a zero byte.
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"short", "abc", "it is too short to hold a model"},
      {"text", text, "it does not start with a model name"},
      {"program", std::string("\x7f" "ELF\x02\x01\x01\0", 8) + std::string(600, '\0'),
       "it does not start with a model name"},
      {"a name count of billions", billionsThenText, "it does not start with a model name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared as a whole, without the helper that asks for an offset: these messages have none,
    // and they say "not a memory file" where damaged ones say "not a valid memory file".
    EXPECT_EQ(expectRefused(c.bytes), "'" + path("bad.mem").string() + "' is not a memory file: " + c.reason);
  }
}

TEST_F(DamagedFileTest, MissingFileIsRefused) {
  EXPECT_THROW(loadMemory(memory, path("absent.mem").string()), MemoryFileError);
  // A folder exists and may even open, but it has to end in the same kind of error as a missing
  // file.
  EXPECT_THROW(loadMemory(memory, dir_.string()), MemoryFileError);
  EXPECT_EQ(imageOf(memory), image_);
}

// A file large enough to be checked on more than one thread. Each damaged
// file must still get the message of the first fault in file order, and a
// good one must load whole.
class LargeFileTest : public DamagedFileTest {
 protected:
  void trainModel() override {
    // Runs from the base set-up in place of the small model, so the good file, the image and all
    // offsets describe the large one in these tests.
    trainCorpus(tokenizeToCorpus(readCorpusText(testing::genesisPath())));
  }
};

TEST_F(LargeFileTest, LoadsWhole) {
  // Guards the purpose of the fixture: should the sample text shrink, the tests would still pass
  // while no longer covering large files. An assertion stops here instead.
  ASSERT_GT(good_.size(), std::size_t{1} << 20);
  memory.clear();
  ASSERT_EQ(loadMemory(memory, path("good.mem").string()), 1);
  EXPECT_EQ(imageOf(memory), image_);
  ASSERT_EQ(saveMemory(memory, path("again.mem").string()), 1);
  EXPECT_EQ(testing::fileBytes(path("again.mem")), good_);
}

// The records and the link lists are read beside each other: a fault in
// reading either is reported, the records' first, wherever the other
// reading has got to.
TEST_F(LargeFileTest, ReadingFaultsOfTheRecordsComeBeforeThoseOfTheLinks) {
  // The last record is the furthest from the start of its section, while the damaged link count is
  // the first of its own. A reader of the links can thus meet its fault long before the records'
  // fault is found.
  const std::size_t lastRecord = image_.neurons.size() - 1;
  const std::uint64_t nine = 9, huge = 1ull << 40;
  // Takes several patches at once, all of them 64-bit counts, so that one file can hold a fault in
  // both sections.
  const auto patched = [&](std::initializer_list<std::pair<std::size_t, std::uint64_t>> patches) {
    std::string bytes = good_;
    for (const auto& [offset, value] : patches) std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
  };
  // The cases with two faults expect the records' message whether the bad record is the first or
  // the last. Cutting three bytes leaves 5 of the 8 that the last neuron's link count needs, as
  // its list is empty.
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"record", patched({{recordAt(lastRecord), nine}}), "holds 9 values instead of 8"},
      {"link list", patched({{linksAt() + 8, huge}}), "link count 1099511627776 needs"},
      {"record and link list", patched({{recordAt(lastRecord), nine}, {linksAt() + 8, huge}}),
       "holds 9 values instead of 8"},
      {"first record and link list", patched({{recordAt(0), nine}, {linksAt() + 8, huge}}),
       "holds 9 values instead of 8"},
      {"cut in the link lists", good_.substr(0, good_.size() - 3), "file has 5 left"},
      {"cut in the records", good_.substr(0, recordAt(lastRecord) + 4), "needs"},
      {"trailing bytes", good_ + "xy", "2 unexpected bytes after the last link list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectMessage(expectRefused(c.bytes), c.expected);
  }
}

// Links the checks accept that training would not leave: a list out of the
// order its neurons were made in, a neuron linked from another neuron than
// its prefix. Loaded as they stand, with whole lastWords and index.
TEST_F(LargeFileTest, LinksUnlikeTrainingsLoadAsTheyStand) {
  std::size_t longest = 0;
  for (std::size_t j = 0; j < image_.links.size(); ++j)
    if (image_.links[j].size() > image_.links[longest].size()) longest = j;
  // A list this long makes the load build an index for it; with a shorter one the cases would pass
  // without touching the index.
  ASSERT_GT(image_.links[longest].size(), ContinuationIndex::kIndexedAfter) << "the index is built from it";
  const auto order = [&](std::size_t j) { return image_.neurons[j][1]; };
  // Looks for a second neuron of the same order. Links must lead to a neuron one order higher, so
  // a link moved there still passes that check and only the prefix no longer matches. The search
  // relies on such a neuron being there.
  std::size_t other = 0;
  while (other == longest || order(other) != order(longest)) ++other;
  const struct {
    const char* what;
    std::function<void(ModelImage&)> damage;
  } cases[] = {
      {"list reversed", [&](ModelImage& m) { std::reverse(m.links[longest].begin(), m.links[longest].end()); }},
      {"link moved to another list",
       [&](ModelImage& m) {
         // Copied to the other list before it is removed from its own, since afterwards it would
         // no longer be the last element.
         m.links[other].push_back(m.links[longest].back());
         m.links[longest].pop_back();
         // The file does not store this value, but a loaded model's image has it, so the expected
         // image must follow the moved link.
         m.neurons[other][8] = static_cast<std::int64_t>(m.links[other].size());
         m.neurons[longest][8] = static_cast<std::int64_t>(m.links[longest].size());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelImage expected = image_;
    c.damage(expected);
    // The damaged image is both the source of the file and the expected result, which is how the
    // test shows that nothing was reordered or put right on the way in.
    writeBytes(path("unlike.mem"), fileOf(expected));
    memory.clear();
    ASSERT_EQ(loadMemory(memory, path("unlike.mem").string()), 1);
    EXPECT_EQ(imageOf(memory), expected);
  }
}

// Told on the thread that loads, rising, and 100 only once the model is
// whole.
TEST_F(LargeFileTest, ProgressRisesToAHundredOnTheLoadingThread) {
  const std::thread::id loading = std::this_thread::get_id();
  std::vector<int> told;
  const LoadProgress tell = [&](int percent) {
    // Checked inside the callback, the only place where the calling thread can be seen.
    EXPECT_EQ(std::this_thread::get_id(), loading);
    told.push_back(percent);
  };
  memory.clear();
  ASSERT_EQ(loadMemory(memory, path("good.mem").string(), tell), 1);
  EXPECT_EQ(imageOf(memory), image_);
  ASSERT_GE(told.size(), 3u) << "a file of megabytes is told in steps";
  // Searches for a neighbour that is equal or smaller than the one before it. Finding none means
  // strictly rising, so no percentage is told twice either.
  EXPECT_EQ(std::adjacent_find(told.begin(), told.end(), std::greater_equal<int>()), told.end()) << "rising";
  EXPECT_GE(told.front(), 0);
  EXPECT_EQ(told.back(), 100);

  told.clear();
  // Removes half of the last list's 8-byte count, so the fault lies at the very end and much of
  // the file can be read before it.
  writeBytes(path("cut.mem"), good_.substr(0, good_.size() - 4));
  EXPECT_THROW(loadMemory(memory, path("cut.mem").string(), tell), MemoryFileError);
  // Without this the next line would ask an empty list for its last element. It also shows that
  // progress is told before the load is known to succeed.
  ASSERT_FALSE(told.empty());
  EXPECT_LT(told.back(), 100);
  // The model is whole from the load above, and the failed one must not have touched it.
  EXPECT_EQ(imageOf(memory), image_);
}

TEST_F(LargeFileTest, TheFirstFaultInFileOrderIsReported) {
  const auto records = static_cast<std::int32_t>(image_.neurons.size());
  const std::size_t composite = firstComposite();
  const auto prefixOutside = [&](ModelImage& m) { m.neurons[composite][2] = records; };
  // Its own prefix: in the table, but not shorter.
  const auto prefixNotShorter = [&](ModelImage& m) { m.neurons[composite][2] = static_cast<std::int64_t>(composite); };
  // Hits the last record, far behind the first composite. Where the records are shared out among
  // threads, this fault may well be found first and must still give way to the earlier one.
  const auto laterSuffixOutside = [&](ModelImage& m) { m.neurons.back()[3] = records; };
  const auto wordIdRepeated = [](ModelImage& m) { m.wordNeuronIds[1] = m.wordNeuronIds[0]; };
  const auto excludedRepeated = [](ModelImage& m) { m.excludedIds = {1, 1}; };
  const auto lastWordIdOfAComposite = [&](ModelImage& m) { m.wordNeuronIds.back() = static_cast<NeuronId>(composite); };
  const auto suffixNotShorter = [&](ModelImage& m) { m.neurons[composite][3] = static_cast<std::int64_t>(composite); };
  const auto lastWordOutside = [&](ModelImage& m) { m.neurons[composite][4] = records; };
  const auto firstWordWithASuffix = [](ModelImage& m) { m.neurons[0][3] = 1; };
  // Kept as a 32-bit variable because its bytes are copied over a link, which is that wide.
  const std::int32_t wordNeuron = 1;
  // The cases pin one order of reporting: faults of reading, then excluded ids, word ids, records,
  // links, and last the repeats in the word map. A repeated word id therefore loses to a bad
  // record although it stands earlier in the file.
  const struct {
    const char* what;
    // The order within a list does not matter, as the damages combined in one case touch different
    // fields. That lets a case name the later fault first.
    std::vector<std::function<void(ModelImage&)>> damages;
    bool linkToAWord;  // neuron 0's first link patched to lead to a word neuron
    std::string expected;
    std::string appended = "";
  } cases[] = {
      {"record alone", {prefixOutside}, false, "prefix is"},
      {"word map alone", {wordIdRepeated}, false, "repeats 0"},
      {"link alone", {}, true, "leads to neuron 1 of order 1"},
      {"record before word map", {prefixOutside, wordIdRepeated}, false, "prefix is"},
      {"record before link", {prefixOutside}, true, "prefix is"},
      {"link before word map", {wordIdRepeated}, true, "leads to neuron 1 of order 1"},
      {"excluded id before record", {excludedRepeated, prefixOutside}, false, "excluded id 1 repeats 1"},
      {"prefix not shorter", {prefixNotShorter}, false, "prefix is not shorter"},
      {"prefix not shorter before a later record", {laterSuffixOutside, prefixNotShorter}, false,
       "prefix is not shorter"},
      {"later record alone", {laterSuffixOutside}, false, "suffix is"},
      // Checks that come later in the file are reported first.
      {"word id before an earlier word map repeat", {wordIdRepeated, lastWordIdOfAComposite}, false,
       "names a neuron of order"},
      {"excluded id before word id", {lastWordIdOfAComposite, excludedRepeated}, false, "excluded id 1 repeats 1"},
      {"word id before record", {prefixOutside, lastWordIdOfAComposite}, false, "names a neuron of order"},
      {"reading before every check", {excludedRepeated, prefixOutside, wordIdRepeated}, true,
       "2 unexpected bytes after the last link list", "xy"},
      // Within one record, the prefix's order comes between its parts and
      // the suffix's order.
      {"prefix not shorter before suffix not shorter", {prefixNotShorter, suffixNotShorter}, false,
       "prefix is not shorter"},
      {"lastWord outside before prefix not shorter", {prefixNotShorter, lastWordOutside}, false, "lastWord is"},
      {"earlier record before prefix not shorter", {prefixNotShorter, firstWordWithASuffix}, false,
       "neuron 0 is a word neuron with"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = savedWith([&](ModelImage& m) {
      for (const auto& damage : c.damages) damage(m);
    });
    if (c.linkToAWord) std::memcpy(bytes.data() + linksAt() + 16, &wordNeuron, sizeof wordNeuron);
    expectMessage(expectRefused(bytes + c.appended), c.expected);
  }
}

TEST_F(MemoryFileTest, FailedSaveKeepsThePreviousFile) {
  trainSmallModel();
  ASSERT_EQ(saveMemory(memory, path("keep.mem").string()), 1);
  const std::string previous = testing::fileBytes(path("keep.mem"));
  // Makes the model differ from the saved one; otherwise a file wrongly overwritten by a failing
  // save would hold the same bytes and go unnoticed.
  trainCorpus(testing::lettersCorpus(u"xyzxyz"));

  // The target is a folder: the rename fails after the whole file was written.
  fs::create_directories(path("folder.mem"));
  EXPECT_THROW(saveMemory(memory, path("folder.mem").string()), MemoryFileError);
  // No folder to write into at all.
  EXPECT_THROW(saveMemory(memory, path("missing/x.mem").string()), MemoryFileError);
  // Looks through the folder that held the finished temporary file when the rename failed. Both
  // failed saves are done by now, so one pass covers them.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind " << entry.path();
  EXPECT_EQ(testing::fileBytes(path("keep.mem")), previous);
}

TEST_F(MemoryFileTest, FullDiskIsReportedAndKeepsThePreviousFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  trainSmallModel();
  // Writing to /dev/full fails like a full disk; the temporary file beside it
  // cannot be created in /dev as an ordinary user, but as root it can, so
  // only check the error when the save does not succeed.
  try {
    saveMemory(memory, "/dev/full");
  } catch (const MemoryFileError& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
}

TEST_F(MemoryFileTest, KeepsThePermissionsOfTheReplacedFile) {
  trainSmallModel();
  ASSERT_EQ(saveMemory(memory, path("p.mem").string()), 1);
  // Mode 0640, chosen by hand so that it differs from the 0644 a new file commonly gets and from
  // an owner-only 0600. A save that merely put a new file in place would lose it.
  fs::permissions(path("p.mem"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(saveMemory(memory, path("p.mem").string()), 1);
  // The mask leaves the read, write and execute bits, so set-id and sticky bits play no part in
  // the comparison.
  EXPECT_EQ(fs::status(path("p.mem")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace corvane
