#include "persistence/memory_file.h"

#include <cereal/archives/binary.hpp>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/memory.h"
#include "engine/statistics.h"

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

void writeNeuronRecords(Writer& out, const std::vector<Neuron>& neurons) {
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

void writeMemory(std::ostream& stream) {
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

std::string systemError(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

// A new file beside `path`, so that the final rename stays on one file
// system. Takes the permissions of the file it will replace, if any.
std::string createTemporaryBeside(const std::string& path) {
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw MemoryFileError(systemError("cannot create a file next to", path));
    if (replacing) (void)::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);
    return candidate;
  }
  throw MemoryFileError("cannot create a temporary file next to '" + path + "'");
}

void syncToDisk(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::string message = systemError("cannot flush", path);
    if (fd >= 0) ::close(fd);
    throw MemoryFileError(message);
  }
  ::close(fd);
}

void writeTemporary(const std::string& temporary) {
  std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
  if (!stream) throw MemoryFileError(systemError("cannot open", temporary));
  try {
    writeMemory(stream);
  } catch (const cereal::Exception& e) {
    throw MemoryFileError(std::string("cannot write '") + temporary + "': " + e.what());
  }
  stream.flush();
  if (!stream) throw MemoryFileError(systemError("cannot write", temporary));
  stream.close();
  if (!stream) throw MemoryFileError(systemError("cannot close", temporary));
  syncToDisk(temporary);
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

// Reads through the archive while keeping the offset, so that every count
// can be checked against the bytes that are left before anything is
// allocated for it.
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
  std::uint64_t count(const std::string& what, std::uint64_t bytesEach) {
    const std::uint64_t at = offset_;
    std::uint64_t n = 0;
    block(&n, sizeof n);
    if (n > remaining() / bytesEach)
      fail(what + " count " + describe(n) + " needs " + (n > std::numeric_limits<std::uint64_t>::max() / bytesEach ? std::string("more") : describe(n * bytesEach)) +
               " bytes, file has " + describe(remaining()) + " left",
           at);
    return n;
  }

  template <typename T>
  std::vector<T> list(const std::string& what) {
    std::vector<T> values(count(what, sizeof(T)));
    block(values.data(), values.size() * sizeof(T));
    return values;
  }

  std::u16string string(const std::string& what) {
    std::u16string s(count(what, sizeof(char16_t)), u'\0');
    block(s.data(), s.size() * sizeof(char16_t));
    return s;
  }

 private:
  cereal::BinaryInputArchive archive_;
  std::uint64_t fileSize_;
  std::uint64_t offset_ = 0;
};

void readNeuronRecords(Reader& in, MemorySnapshot& snapshot) {
  const std::uint64_t recordCount = in.count("neuron record", kRecordBytes);
  if (recordCount > static_cast<std::uint64_t>(std::numeric_limits<NeuronId>::max()))
    in.fail("neuron count " + describe(recordCount) + " exceeds the 32-bit id range", in.offset() - 8);
  snapshot.neuronRecords.resize(recordCount);
  std::vector<char> chunk;
  for (std::uint64_t first = 0; first < recordCount; first += kRecordsPerChunk) {
    const std::uint64_t inChunk = std::min<std::uint64_t>(kRecordsPerChunk, recordCount - first);
    const std::uint64_t chunkOffset = in.offset();
    chunk.resize(inChunk * kRecordBytes);
    in.block(chunk.data(), chunk.size());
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

void readLinkLists(Reader& in, MemorySnapshot& snapshot) {
  const std::uint64_t at = in.offset();
  const std::uint64_t listCount = in.count("link list", sizeof(std::uint64_t));
  if (listCount != snapshot.neuronRecords.size())
    in.fail("file holds " + describe(listCount) + " link lists for " + describe(snapshot.neuronRecords.size()) +
                " neurons",
            at);
  snapshot.linkStarts.reserve(listCount + 1);
  snapshot.linkStarts.push_back(0);
  for (std::uint64_t j = 0; j < listCount; ++j) {
    const std::uint64_t linkCount = in.count("link", sizeof(NeuronId));
    const std::size_t start = snapshot.links.size();
    snapshot.links.resize(start + linkCount);
    in.block(snapshot.links.data() + start, linkCount * sizeof(NeuronId));
    snapshot.linkStarts.push_back(snapshot.links.size());
  }
}

MemorySnapshot readSnapshot(std::istream& stream, std::uint64_t fileSize) {
  Reader in(stream, fileSize);
  MemorySnapshot snapshot;
  snapshot.name = in.string("name");
  in.block(snapshot.statistics.data(), sizeof snapshot.statistics);
  snapshot.excludedAt = in.offset();
  snapshot.excludedIds = in.list<std::int32_t>("excluded id");
  const std::uint64_t vocabularySize = in.count("vocabulary", sizeof(std::uint64_t));
  snapshot.vocabulary.reserve(vocabularySize);
  for (std::uint64_t k = 0; k < vocabularySize; ++k) snapshot.vocabulary.push_back(in.string("token"));
  const std::uint64_t wordIdsAt = snapshot.wordIdsAt = in.offset();
  snapshot.wordNeuronIds = in.list<NeuronId>("word neuron id");
  if (snapshot.wordNeuronIds.size() != snapshot.vocabulary.size())
    in.fail("file holds " + describe(snapshot.wordNeuronIds.size()) + " word neuron ids for " +
                describe(snapshot.vocabulary.size()) + " vocabulary tokens",
            wordIdsAt);
  snapshot.recordsAt = in.offset();
  readNeuronRecords(in, snapshot);
  snapshot.linksAt = in.offset();
  readLinkLists(in, snapshot);
  if (in.remaining() != 0) in.fail(describe(in.remaining()) + " unexpected bytes after the last link list", in.offset());
  return snapshot;
}

// ---- checking --------------------------------------------------------------

// Checks every stored id against the table and what the engine needs to
// terminate: suffix and prefix chains of falling order, last words that are
// word neurons. Offsets point at the offending record.
class SnapshotChecker {
 public:
  explicit SnapshotChecker(const MemorySnapshot& s) : s_(s), count_(static_cast<std::int64_t>(s.neuronRecords.size())) {}

  void check() const {
    for (std::size_t k = 0; k < s_.excludedIds.size(); ++k)
      requireId(s_.excludedIds[k], "excluded id " + describe(k), s_.excludedAt + 8 + 4 * k);
    for (std::size_t k = 0; k < s_.wordNeuronIds.size(); ++k)
      requireId(s_.wordNeuronIds[k], "word neuron id of vocabulary entry " + describe(k), s_.wordIdsAt + 8 + 4 * k);
    for (std::size_t j = 0; j < s_.neuronRecords.size(); ++j) checkRecord(j);
    for (std::size_t j = 0; j + 1 < s_.linkStarts.size(); ++j)
      for (std::uint64_t k = s_.linkStarts[j]; k < s_.linkStarts[j + 1]; ++k)
        requireId(s_.links[k], "link " + describe(k - s_.linkStarts[j]) + " of neuron " + describe(j),
                  s_.linksAt + 8 + 8 * (j + 1) + 4 * k);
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
  std::int32_t orderOf(NeuronId id) const { return s_.neuronRecords[static_cast<std::size_t>(id)][Order]; }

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
    if (r[Prefix] != kNoNeuron && (r[Suffix] == kNoNeuron || r[LastWord] == kNoNeuron))
      refuse(where + " has a prefix but no suffix or last word", at);
    if (r[Prefix] != kNoNeuron && orderOf(r[Prefix]) >= r[Order]) refuse(where + ": prefix is not shorter", at);
    if (r[Suffix] != kNoNeuron && orderOf(r[Suffix]) >= r[Order]) refuse(where + ": suffix is not shorter", at);
    if (r[LastWord] != kNoNeuron && orderOf(r[LastWord]) != 1) refuse(where + ": lastWord is not a word neuron", at);
  }

  const MemorySnapshot& s_;
  std::int64_t count_;
};

std::string refusalFor(const std::string& path, const std::string& reason) {
  return "'" + path + "' is not a valid memory file: " + reason;
}

// ---- installing ------------------------------------------------------------

void install(MemorySnapshot&& s) {
  clearMemory();
  memory.neurons.resize(s.neuronRecords.size());
  memory.name = std::move(s.name);
  memory.vocabulary = std::move(s.vocabulary);
  std::int32_t* statistics[] = {&memory.neuronCount, &memory.linkCount,     &memory.orderSum, &memory.activationSum,
                                &memory.maxOrder,    &memory.avgConnection, &memory.avgOrder, &memory.avgActivation};
  for (std::size_t k = 0; k < 8; ++k) *statistics[k] = s.statistics[k];
  memory.excludedIds = std::move(s.excludedIds);
  memory.wordNeuronIds = std::move(s.wordNeuronIds);
  for (std::size_t j = 0; j < memory.neurons.size(); ++j) {
    const Record& r = s.neuronRecords[j];
    Neuron& n = memory.neurons[j];
    n.id = r[0];
    n.activation = r[1];
    n.order = r[2];
    n.prefix = r[3];
    n.suffix = r[4];
    n.searchParent = r[5];
    n.lastWord = r[6];
    n.flag = r[7] != 0;
  }
  // Links last: the arena keeps each linked neuron's lastWord beside it.
  for (std::size_t j = 0; j < memory.neurons.size(); ++j) {
    LinkRange& range = memory.neurons[j].links;
    const std::uint64_t first = s.linkStarts[j];
    memory.linkArena.reserve(range, static_cast<std::uint32_t>(s.linkStarts[j + 1] - first));
    for (std::uint32_t k = 0; k < range.count; ++k) {
      const NeuronId child = s.links[first + k];
      memory.linkArena.set(range, k, child, memory.at(child).lastWord);
    }
  }
  for (std::size_t k = 0; k < memory.vocabulary.size(); ++k) {
    memory.wordToId[memory.vocabulary[k]] = memory.wordNeuronIds[k];
    memory.idToWord[memory.wordNeuronIds[k]] = memory.vocabulary[k];
  }
  rebuildDerivedState(memory);
  ++memory.generation;
}

}  // namespace

int saveMemory(const std::string& path) {
  if (memory.neurons.size() < 2) return -1;
  const std::string temporary = createTemporaryBeside(path);
  try {
    writeTemporary(temporary);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) throw MemoryFileError(systemError("cannot replace", path));
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
  return 1;
}

int loadMemory(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw MemoryFileError(systemError("cannot open", path));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw MemoryFileError(systemError("cannot read", path));
  if (!S_ISREG(info.st_mode)) throw MemoryFileError("'" + path + "' is not a regular file");

  MemorySnapshot snapshot;
  try {
    snapshot = readSnapshot(stream, static_cast<std::uint64_t>(info.st_size));
    SnapshotChecker(snapshot).check();
  } catch (const MemoryFileError& e) {
    throw MemoryFileError(refusalFor(path, e.what()));
  }
  install(std::move(snapshot));
  return 1;
}

}  // namespace corvane
