#include "persistence/memory_file.h"

#include <cereal/archives/binary.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "engine/memory.h"
#include "persistence/file_io.h"
#include "persistence/save_target.h"

namespace corvane {

static_assert(std::endian::native == std::endian::little,
              "the memory file is little-endian and written as raw memory");

namespace {

constexpr std::size_t kRecordValues = 8;
constexpr std::size_t kRecordBytes = sizeof(std::uint64_t) + kRecordValues * sizeof(std::int32_t);
constexpr std::size_t kRecordsPerChunk = 4096;

using Record = std::array<std::int32_t, kRecordValues>;

Record recordOf(const Neuron& n) {
  return {n.id, n.activation, n.order, n.prefix, n.suffix, n.searchParent, n.lastWord, n.flag ? 1 : 0};
}

// ---- writing ---------------------------------------------------------------

class Writer {
 public:
  explicit Writer(std::ostream& stream) : archive_(stream) {}
  void count(std::size_t n) { archive_(static_cast<std::uint64_t>(n)); }
  void value(std::int32_t v) { archive_(v); }
  void block(const void* data, std::size_t bytes) {
    if (bytes) archive_(cereal::binary_data(data, bytes));
  }
  template <typename T>
  void list(const std::vector<T>& values) {
    count(values.size());
    block(values.data(), values.size() * sizeof(T));
  }
  void string(const std::u16string& s) {
    count(s.size());
    block(s.data(), s.size() * sizeof(char16_t));
  }

 private:
  cereal::BinaryOutputArchive archive_;
};

void writeNeuronRecords(Writer& out, const LargeTable<Neuron>& neurons) {
  out.count(neurons.size());
  std::vector<char> chunk;
  chunk.reserve(kRecordsPerChunk * kRecordBytes);
  for (std::size_t i = 0; i < neurons.size(); ++i) {
    const std::uint64_t valueCount = kRecordValues;
    const Record record = recordOf(neurons[i]);
    chunk.insert(chunk.end(), reinterpret_cast<const char*>(&valueCount),
                 reinterpret_cast<const char*>(&valueCount) + sizeof valueCount);
    chunk.insert(chunk.end(), reinterpret_cast<const char*>(record.data()),
                 reinterpret_cast<const char*>(record.data()) + sizeof record);
    if (chunk.size() == chunk.capacity() || i + 1 == neurons.size()) {
      out.block(chunk.data(), chunk.size());
      chunk.clear();
    }
  }
}

// ---- reading ---------------------------------------------------------------

// Everything the file holds, read and checked before the Memory changes.
struct MemorySnapshot {
  std::u16string name;
  std::array<std::int32_t, 8> statistics{};
  std::vector<std::int32_t> excludedIds;
  std::vector<std::u16string> vocabulary;
  std::vector<NeuronId> wordNeuronIds;
  std::vector<Record> neuronRecords;
  std::vector<NeuronId> links;             // all link lists, one after the other
  std::vector<std::uint64_t> linkStarts;   // list j is links[linkStarts[j] .. linkStarts[j + 1])
  // Where the id-holding sections start, for error messages.
  std::uint64_t excludedAt = 0, wordIdsAt = 0, recordsAt = 0, linksAt = 0;
};

std::string describe(std::uint64_t n) { return std::to_string(n); }

// The most elements a count may announce besides what the bytes left allow.
struct Limit {
  std::uint64_t most;
  const char* what;
};
constexpr Limit kNoLimit{std::numeric_limits<std::uint64_t>::max(), ""};
constexpr Limit kIdLimit{kMaxNeurons, "32-bit ids can number"};

// Lists grow by this many elements at a time, as their bytes arrive: a count
// that lies (a sparse file claiming gigabytes) costs no memory up front.
constexpr std::uint64_t kElementsPerStep = 1 << 16;

// Reads through the archive while keeping the offset, so that every count
// can be checked against the bytes that are left and against what the
// in-memory types hold before anything is allocated for it.
class Reader {
 public:
  Reader(std::istream& stream, std::uint64_t fileSize) : archive_(stream), fileSize_(fileSize) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t remaining() const { return fileSize_ - offset_; }

  [[noreturn]] void fail(const std::string& what, std::uint64_t at) const {
    throw MemoryFileError(what + " at offset " + describe(at));
  }

  void block(void* data, std::size_t bytes) {
    if (bytes > remaining())
      fail("needs " + describe(bytes) + " bytes, file has " + describe(remaining()) + " left", offset_);
    try {
      if (bytes) archive_(cereal::binary_data(data, bytes));
    } catch (const cereal::Exception& e) {
      fail(e.what(), offset_);
    }
    offset_ += bytes;
  }

  // A u64 count whose elements take at least `bytesEach` bytes each.
  std::uint64_t count(const std::string& what, std::uint64_t bytesEach, Limit limit = kNoLimit) {
    const std::uint64_t at = offset_;
    std::uint64_t n = 0;
    block(&n, sizeof n);
    if (n > remaining() / bytesEach)
      fail(what + " count " + describe(n) + " needs " +
               (n > std::numeric_limits<std::uint64_t>::max() / bytesEach ? std::string("more") : describe(n * bytesEach)) +
               " bytes, file has " + describe(remaining()) + " left",
           at);
    if (n > limit.most)
      fail(what + " count " + describe(n) + " is more than " + limit.what + " (" + describe(limit.most) + ")", at);
    return n;
  }

  // Appends `n` elements read from the file to `values`.
  template <typename Container>
  void append(Container& values, std::uint64_t n) {
    const std::size_t start = values.size();
    for (std::uint64_t done = 0; done < n;) {
      const std::uint64_t step = std::min(n - done, kElementsPerStep);
      values.resize(start + done + step);
      block(values.data() + start + done, step * sizeof(typename Container::value_type));
      done += step;
    }
  }

  template <typename T>
  std::vector<T> list(const std::string& what, Limit limit = kNoLimit) {
    std::vector<T> values;
    append(values, count(what, sizeof(T), limit));
    return values;
  }

  std::u16string string(const std::string& what) {
    std::u16string s;
    append(s, count(what, sizeof(char16_t)));
    return s;
  }

 private:
  cereal::BinaryInputArchive archive_;
  std::uint64_t fileSize_;
  std::uint64_t offset_ = 0;
};

// No token the tokenizer makes is empty; refusing them here also ends a
// file of zeros at its first token.
void readVocabulary(Reader& in, MemorySnapshot& snapshot) {
  const std::uint64_t vocabularySize = in.count("vocabulary", sizeof(std::uint64_t), kIdLimit);
  snapshot.vocabulary.reserve(std::min(vocabularySize, kElementsPerStep));
  for (std::uint64_t k = 0; k < vocabularySize; ++k) {
    const std::uint64_t at = in.offset();
    snapshot.vocabulary.push_back(in.string("token"));
    if (snapshot.vocabulary.back().empty()) in.fail("vocabulary token " + describe(k) + " is empty", at);
  }
}

void readWordNeuronIds(Reader& in, MemorySnapshot& snapshot) {
  const std::uint64_t at = snapshot.wordIdsAt = in.offset();
  const std::uint64_t count = in.count("word neuron id", sizeof(NeuronId));
  if (count != snapshot.vocabulary.size())
    in.fail("file holds " + describe(count) + " word neuron ids for " + describe(snapshot.vocabulary.size()) +
                " vocabulary tokens",
            at);
  in.append(snapshot.wordNeuronIds, count);
}

void readNeuronRecords(Reader& in, MemorySnapshot& snapshot) {
  snapshot.recordsAt = in.offset();
  const std::uint64_t recordCount = in.count("neuron record", kRecordBytes, kIdLimit);
  std::vector<char> chunk;
  for (std::uint64_t first = 0; first < recordCount; first += kRecordsPerChunk) {
    const std::uint64_t inChunk = std::min<std::uint64_t>(kRecordsPerChunk, recordCount - first);
    const std::uint64_t chunkOffset = in.offset();
    chunk.resize(inChunk * kRecordBytes);
    in.block(chunk.data(), chunk.size());
    snapshot.neuronRecords.resize(first + inChunk);
    for (std::uint64_t k = 0; k < inChunk; ++k) {
      const char* raw = chunk.data() + k * kRecordBytes;
      std::uint64_t valueCount = 0;
      std::memcpy(&valueCount, raw, sizeof valueCount);
      if (valueCount != kRecordValues)
        in.fail("neuron record " + describe(first + k) + " holds " + describe(valueCount) + " values instead of 8",
                chunkOffset + k * kRecordBytes);
      std::memcpy(snapshot.neuronRecords[first + k].data(), raw + sizeof valueCount, sizeof(Record));
    }
  }
}

// Every composite neuron is linked once, from its prefix, so no model has
// more links than neurons. The bound also keeps every list, and the arena
// that holds them all, within 32-bit offsets.
void readLinkLists(Reader& in, MemorySnapshot& snapshot) {
  const std::uint64_t at = snapshot.linksAt = in.offset();
  const std::uint64_t neurons = snapshot.neuronRecords.size();
  const std::uint64_t listCount = in.count("link list", sizeof(std::uint64_t));
  if (listCount != neurons)
    in.fail("file holds " + describe(listCount) + " link lists for " + describe(neurons) + " neurons", at);
  snapshot.linkStarts.reserve(listCount + 1);
  snapshot.linkStarts.push_back(0);
  for (std::uint64_t j = 0; j < listCount; ++j) {
    const Limit linksLeft{neurons - snapshot.links.size(), "the links left for the neurons"};
    in.append(snapshot.links, in.count("link", sizeof(NeuronId), linksLeft));
    snapshot.linkStarts.push_back(snapshot.links.size());
  }
}

MemorySnapshot readSnapshot(std::istream& stream, std::uint64_t fileSize) {
  Reader in(stream, fileSize);
  MemorySnapshot snapshot;
  snapshot.name = in.string("name");
  in.block(snapshot.statistics.data(), sizeof snapshot.statistics);
  snapshot.excludedAt = in.offset();
  snapshot.excludedIds = in.list<std::int32_t>("excluded id", kIdLimit);
  readVocabulary(in, snapshot);
  readWordNeuronIds(in, snapshot);
  readNeuronRecords(in, snapshot);
  readLinkLists(in, snapshot);
  if (in.remaining() != 0) in.fail(describe(in.remaining()) + " unexpected bytes after the last link list", in.offset());
  return snapshot;
}

// ---- checking --------------------------------------------------------------

// Checks every stored id against the table and the shape training and
// generation rely on: word neurons stand alone; a composite neuron has a
// shorter prefix and suffix and a word as last word, its suffix chain ends
// at that word, and it continues its list's owner by one token. Whatever
// passes can be trained on and saves to a file that passes again. Offsets
// point at the offending entry.
class SnapshotChecker {
 public:
  explicit SnapshotChecker(const MemorySnapshot& s) : s_(s), count_(static_cast<std::int64_t>(s.neuronRecords.size())) {}

  void check() const {
    checkExcludedIds();
    for (std::size_t k = 0; k < s_.wordNeuronIds.size(); ++k) {
      const std::string what = "word neuron id of vocabulary entry " + describe(k);
      const std::uint64_t at = s_.wordIdsAt + 8 + 4 * k;
      requireId(s_.wordNeuronIds[k], what, at);
      if (orderOf(s_.wordNeuronIds[k]) != 1) refuse(what + " names a neuron of order " + std::to_string(orderOf(s_.wordNeuronIds[k])), at);
    }
    for (std::size_t j = 0; j < s_.neuronRecords.size(); ++j) checkRecord(j);
    for (std::size_t j = 0; j + 1 < s_.linkStarts.size(); ++j)
      for (std::uint64_t k = s_.linkStarts[j]; k < s_.linkStarts[j + 1]; ++k) checkLink(j, k);
  }

 private:
  enum Field { Id, Activation, Order, Prefix, Suffix, SearchParent, LastWord, Flag };

  [[noreturn]] void refuse(const std::string& what, std::uint64_t at) const {
    throw MemoryFileError(what + " at offset " + describe(at));
  }

  bool inTable(std::int64_t id) const { return id >= 0 && id < count_; }
  void requireId(std::int64_t id, const std::string& what, std::uint64_t at) const {
    if (!inTable(id))
      refuse(what + " is " + std::to_string(id) + ", outside the table of " + std::to_string(count_) + " neurons", at);
  }
  void requireOptionalId(std::int64_t id, const std::string& what, std::uint64_t at) const {
    if (id != kNoNeuron) requireId(id, what, at);
  }
  const Record& recordOf(NeuronId id) const { return s_.neuronRecords[static_cast<std::size_t>(id)]; }
  std::int32_t orderOf(NeuronId id) const { return recordOf(id)[Order]; }
  // The token a neuron ends with: its own for a word neuron.
  NeuronId lastTokenOf(NeuronId id) const { return orderOf(id) == 1 ? id : recordOf(id)[LastWord]; }

  // Distinct ids inside the table, so that the statistics' count of the
  // neurons left never goes below zero.
  void checkExcludedIds() const {
    std::unordered_set<std::int32_t> seen;
    for (std::size_t k = 0; k < s_.excludedIds.size(); ++k) {
      const std::uint64_t at = s_.excludedAt + 8 + 4 * k;
      requireId(s_.excludedIds[k], "excluded id " + describe(k), at);
      if (!seen.insert(s_.excludedIds[k]).second)
        refuse("excluded id " + describe(k) + " repeats " + std::to_string(s_.excludedIds[k]), at);
    }
  }

  void checkRecord(std::size_t j) const {
    const Record& r = s_.neuronRecords[j];
    const std::string where = "neuron " + describe(j);
    const std::uint64_t at = s_.recordsAt + 8 + j * kRecordBytes;
    if (r[Id] != static_cast<std::int64_t>(j)) refuse(where + " has id " + std::to_string(r[Id]), at);
    if (r[Order] < 1 || r[Order] > count_) refuse(where + " has order " + std::to_string(r[Order]), at);
    requireOptionalId(r[Prefix], where + ": prefix", at);
    requireOptionalId(r[Suffix], where + ": suffix", at);
    requireOptionalId(r[SearchParent], where + ": searchParent", at);
    requireOptionalId(r[LastWord], where + ": lastWord", at);
    const bool word = r[Order] == 1;
    const int parts = (r[Prefix] != kNoNeuron) + (r[Suffix] != kNoNeuron) + (r[LastWord] != kNoNeuron);
    if (word && parts != 0) refuse(where + " is a word neuron with a prefix, suffix or last word", at);
    if (!word && parts != 3) refuse(where + " of order " + std::to_string(r[Order]) + " lacks a prefix, suffix or last word", at);
    if (word) return;
    if (orderOf(r[Prefix]) >= r[Order]) refuse(where + ": prefix is not shorter", at);
    if (orderOf(r[Suffix]) >= r[Order]) refuse(where + ": suffix is not shorter", at);
    if (orderOf(r[LastWord]) != 1) refuse(where + ": lastWord is not a word neuron", at);
    // By induction over the falling orders, this makes the whole chain end there.
    if (lastTokenOf(r[Suffix]) != r[LastWord])
      refuse(where + ": suffix chain ends at " + std::to_string(lastTokenOf(r[Suffix])) + ", not at its last word " +
                 std::to_string(r[LastWord]),
             at);
  }

  void checkLink(std::size_t j, std::uint64_t k) const {
    const std::string what = "link " + describe(k - s_.linkStarts[j]) + " of neuron " + describe(j);
    const std::uint64_t at = s_.linksAt + 8 + 8 * (j + 1) + 4 * k;
    const NeuronId child = s_.links[k];
    requireId(child, what, at);
    const std::int32_t ownerOrder = s_.neuronRecords[j][Order];
    if (orderOf(child) != ownerOrder + 1)
      refuse(what + " leads to neuron " + std::to_string(child) + " of order " + std::to_string(orderOf(child)) +
                 ", not " + std::to_string(ownerOrder + 1),
             at);
  }

  const MemorySnapshot& s_;
  std::int64_t count_;
};

// ---- building --------------------------------------------------------------

void fillNeurons(Memory& m, MemorySnapshot& s) {
  m.neurons.resize(s.neuronRecords.size());
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    const Record& r = s.neuronRecords[j];
    Neuron& n = m.neurons[j];
    n.id = r[0];
    n.activation = r[1];
    n.order = r[2];
    n.prefix = r[3];
    n.suffix = r[4];
    n.searchParent = r[5];
    n.lastWord = r[6];
    n.flag = r[7] != 0;
  }
  std::vector<Record>().swap(s.neuronRecords);
  // Links after the records: the arena keeps each linked neuron's lastWord beside it.
  for (std::size_t j = 0; j < m.neurons.size(); ++j) {
    LinkRange& range = m.neurons[j].links;
    const std::uint64_t first = s.linkStarts[j];
    m.linkArena.reserve(range, static_cast<std::uint32_t>(s.linkStarts[j + 1] - first));
    for (std::uint32_t k = 0; k < range.count; ++k) {
      const NeuronId child = s.links[first + k];
      m.linkArena.set(range, k, child, m.at(child).lastWord);
    }
  }
}

// A token or a word neuron listed twice would make the two word maps
// disagree with the vocabulary.
void fillWordMaps(Memory& m, const MemorySnapshot& s) {
  m.wordToId.reserve(m.vocabulary.size());
  m.idToWord.reserve(m.vocabulary.size());
  for (std::size_t k = 0; k < m.vocabulary.size(); ++k) {
    const std::uint64_t at = s.wordIdsAt + 8 + 4 * k;
    if (!m.wordToId.emplace(m.vocabulary[k], m.wordNeuronIds[k]).second)
      throw MemoryFileError("vocabulary token " + describe(k) + " repeats an earlier token at offset " + describe(at));
    if (!m.idToWord.emplace(m.wordNeuronIds[k], m.vocabulary[k]).second)
      throw MemoryFileError("word neuron id of vocabulary entry " + describe(k) + " repeats " +
                            std::to_string(m.wordNeuronIds[k]) + " at offset " + describe(at));
  }
}

// The whole model, built aside from the current one.
void buildModel(Memory& m, MemorySnapshot&& s) {
  m.name = std::move(s.name);
  std::int32_t* statistics[] = {&m.neuronCount, &m.linkCount,     &m.orderSum, &m.activationSum,
                                &m.maxOrder,    &m.avgConnection, &m.avgOrder, &m.avgActivation};
  for (std::size_t k = 0; k < 8; ++k) *statistics[k] = s.statistics[k];
  m.excludedIds = std::move(s.excludedIds);
  m.vocabulary = std::move(s.vocabulary);
  m.wordNeuronIds = std::move(s.wordNeuronIds);
  fillNeurons(m, s);
  fillWordMaps(m, s);
  rebuildDerivedState(m);
}

std::string refusalFor(const std::string& path, const std::string& reason) {
  return "'" + path + "' is not a valid memory file: " + reason;
}

// Runs a file operation with every failure turned into one MemoryFileError.
template <typename Operation>
int reportingFailures(const std::string& path, const char* verb, Operation&& operation) {
  try {
    return operation();
  } catch (const FileError& e) {
    throw MemoryFileError(e.what());
  } catch (const std::bad_alloc&) {
    throw MemoryFileError(std::string("not enough memory to ") + verb + " '" + path + "'");
  } catch (const std::length_error&) {
    throw MemoryFileError(std::string("not enough memory to ") + verb + " '" + path + "'");
  }
}

}  // namespace

void writeMemoryTo(std::ostream& stream) {
  Writer out(stream);
  out.string(memory.name);
  for (std::int32_t statistic : {memory.neuronCount, memory.linkCount, memory.orderSum, memory.activationSum,
                                 memory.maxOrder, memory.avgConnection, memory.avgOrder, memory.avgActivation})
    out.value(statistic);
  out.list(memory.excludedIds);
  out.count(memory.vocabulary.size());
  for (const std::u16string& token : memory.vocabulary) out.string(token);
  out.list(memory.wordNeuronIds);
  writeNeuronRecords(out, memory.neurons);
  out.count(memory.neurons.size());
  for (const Neuron& neuron : memory.neurons) {
    std::span<const NeuronId> links = memory.linkArena.view(neuron.links);
    out.count(links.size());
    out.block(links.data(), links.size_bytes());
  }
}


int saveMemory(const std::string& path) { return saveMemory(path, {}); }

int saveMemory(const std::string& path, const std::vector<std::string>& inputs) {
  if (memory.neurons.size() < 2) return -1;
  return reportingFailures(path, "save", [&] {
    SaveTarget target(path, inputs);
    DescriptorWriteBuffer buffer(target.fd(), path);
    std::ostream stream(&buffer);
    writeMemoryTo(stream);
    buffer.finish();
    target.commit();
    return 1;
  });
}

void checkSaveTarget(const std::string& path, const std::vector<std::string>& inputs) {
  reportingFailures(path, "save", [&] {
    SaveTarget::check(path, inputs);
    return 1;
  });
}

int loadMemoryFrom(std::istream& stream, std::uint64_t size, const std::string& name) {
  return reportingFailures(name, "load", [&] {
    Memory staged;
    try {
      MemorySnapshot snapshot = readSnapshot(stream, size);
      SnapshotChecker(snapshot).check();
      buildModel(staged, std::move(snapshot));
    } catch (const MemoryFileError& e) {
      throw MemoryFileError(refusalFor(name, e.what()));
    }
    replaceModel(staged);
    return 1;
  });
}

int loadMemory(const std::string& path) {
  return reportingFailures(path, "load", [&] {
    OpenedInput input = openInput(path, InputKinds::RegularFile);
    DescriptorReadBuffer buffer(input.fd.get(), path);
    std::istream stream(&buffer);
    return loadMemoryFrom(stream, static_cast<std::uint64_t>(input.info.st_size), path);
  });
}

}  // namespace corvane
