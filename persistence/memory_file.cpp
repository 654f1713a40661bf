#include "persistence/memory_file.h"


#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <istream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "engine/memory.h"
#include "engine/memory_builder.h"
#include "engine/statistics.h"
#include "persistence/file_io.h"
#include "persistence/save_target.h"

namespace corvane {

static_assert(std::endian::native == std::endian::little,
              "the memory file is little-endian and written as raw memory");

namespace {

constexpr std::size_t kRecordValues = 8;
constexpr std::size_t kRecordBytes = sizeof(std::uint64_t) + kRecordValues * sizeof(std::int32_t);

// Saving and loading move the file through one buffer of at most this size:
// few system calls, and a buffer that stays in the cache while it is parsed.
// Small files get a small buffer.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstBufferBytes = std::size_t{1} << 16;

// A neuron record as it lies in the file.
struct FileRecord {
  std::uint64_t valueCount;
  std::int32_t id, activation, order, prefix, suffix, searchParent, lastWord, flag;
};
static_assert(sizeof(FileRecord) == kRecordBytes);

FileRecord fileRecordOf(const Neuron& n) {
  return {kRecordValues, n.id, n.activation, n.order, n.prefix, n.suffix, n.searchParent, n.lastWord, n.flag ? 1 : 0};
}

Neuron neuronOf(const FileRecord& r) {
  Neuron n;
  n.id = r.id;
  n.activation = r.activation;
  n.order = r.order;
  n.prefix = r.prefix;
  n.suffix = r.suffix;
  n.searchParent = r.searchParent;
  n.lastWord = r.lastWord;
  n.flag = r.flag != 0;
  return n;
}

std::string describe(std::uint64_t n) { return std::to_string(n); }

// ---- writing ---------------------------------------------------------------

// Gathers the file in a buffer that grows to kBufferBytes and hands it to
// the stream buffer a buffer at a time. The stream buffer is called
// directly: an ostream would turn a failed write into a state flag.
class Writer {
 public:
  explicit Writer(std::streambuf& out) : out_(out), buffer_(new char[kFirstBufferBytes]) {}

  template <typename T>
  void value(const T& v) {
    if (capacity_ - used_ < sizeof v) flush();
    std::memcpy(buffer_.get() + used_, &v, sizeof v);
    used_ += sizeof v;
  }
  void count(std::size_t n) { value(static_cast<std::uint64_t>(n)); }
  void bytes(const void* data, std::size_t size) {
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
      if (used_ == capacity_) flush();
      const std::size_t piece = std::min(size, capacity_ - used_);
      std::memcpy(buffer_.get() + used_, from, piece);
      used_ += piece;
      from += piece;
      size -= piece;
    }
  }
  template <typename T>
  void list(std::span<const T> values) {
    count(values.size());
    bytes(values.data(), values.size_bytes());
  }
  void string(const std::u16string& s) { list(std::span<const char16_t>(s)); }

  void flush() {
    const auto wanted = static_cast<std::streamsize>(used_);
    const std::streamsize written = used_ == 0 ? 0 : out_.sputn(buffer_.get(), wanted);
    used_ = 0;
    if (written != wanted)
      throw MemoryFileError("the output took " + describe(static_cast<std::uint64_t>(written)) + " of " +
                            describe(static_cast<std::uint64_t>(wanted)) + " bytes");
    if (capacity_ < kBufferBytes) {
      buffer_.reset(new char[capacity_ * 2]);
      capacity_ *= 2;
    }
  }

 private:
  std::streambuf& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = kFirstBufferBytes;
  std::size_t used_ = 0;
};

void writeModel(Writer& out, const Memory& m) {
  out.string(m.name);
  const Statistics s = m.statistics();
  for (std::int32_t statistic : {s.neuronCount, s.linkCount, s.orderSum, s.activationSum, s.maxOrder,
                                 s.avgConnection, s.avgOrder, s.avgActivation})
    out.value(statistic);
  out.list(std::span<const std::int32_t>(*m.excludedIds));
  out.count(m.vocabulary.size());
  for (const std::u16string& token : m.vocabulary) out.string(token);
  out.list(std::span<const NeuronId>(*m.wordNeuronIds));
  out.count(m.neurons.size());
  for (const Neuron& neuron : m.neurons) out.value(fileRecordOf(neuron));
  out.count(m.neurons.size());
  for (std::size_t j = 0; j < m.neurons.size(); ++j) out.list(m.linksOf(static_cast<NeuronId>(j)));
  out.flush();
}

// ---- reading ---------------------------------------------------------------

// The most elements a count may announce besides what the bytes left allow.
struct Limit {
  std::uint64_t most;
  const char* what;
};
constexpr Limit kNoLimit{std::numeric_limits<std::uint64_t>::max(), ""};
constexpr Limit kIdLimit{kMaxNeurons, "32-bit ids can number"};

// Reads up to `size` bytes of the input, from `offset` on, into `data`; 0 at
// its end. Two threads may call it at once.
using ReadAt = std::function<std::size_t(char* data, std::size_t size, std::uint64_t offset)>;

// Hands out the file's bytes in place from one buffer that is refilled as
// parsing moves on, and keeps the offset, so that every count can be checked
// against the bytes that are left and against what the in-memory types hold
// before anything is allocated for it. Lists grow as their bytes arrive, so a
// count that lies (a sparse file claiming gigabytes) costs no memory up
// front; only the tables indexed by neuron, no larger than the records the
// file holds, are reserved whole.
class Reader {
 public:
  // The input's bytes from `begin` to `end`; offsets count from the start
  // of the input. `afterRefill`, if set, is told the offset read up to after
  // each read.
  Reader(const ReadAt& readAt, std::uint64_t begin, std::uint64_t end,
         std::function<void(std::uint64_t)> afterRefill = {})
      : readAt_(readAt),
        afterRefill_(std::move(afterRefill)),
        capacity_(static_cast<std::size_t>(std::clamp<std::uint64_t>(end - begin, kRecordBytes, kBufferBytes))),
        buffer_(new char[capacity_]),
        next_(buffer_.get()),
        end_(next_),
        inputEnd_(end),
        offset_(begin) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t remaining() const { return inputEnd_ - offset_; }

  [[noreturn, gnu::cold]] void fail(const std::string& what, std::uint64_t at) const {
    throw MemoryFileError(what + " at offset " + describe(at));
  }

  // The next `bytes` (at most kBufferBytes, and never more than the file
  // holds) of the file, valid until the next call. The buffer never holds
  // more than the file has left, so bytes found in it need no other check.
  const char* take(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - next_) < bytes) [[unlikely]] {
      if (bytes > remaining())
        fail("needs " + describe(bytes) + " bytes, file has " + describe(remaining()) + " left", offset_);
      refill(bytes);
    }
    const char* taken = next_;
    next_ += bytes;
    offset_ += bytes;
    return taken;
  }

  template <typename T>
  T value() {
    T v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
  }

  // Calls use(bytes, first, n) for the next `count` elements of `bytesEach`
  // bytes each, as many at a time as the buffer holds; `first` counts the
  // elements handed over before.
  template <typename Use>
  void forEachRun(std::uint64_t count, std::size_t bytesEach, Use&& use) {
    const std::uint64_t most = capacity_ / bytesEach;
    for (std::uint64_t first = 0; first < count;) {
      const std::uint64_t n = std::min(count - first, most);
      use(take(static_cast<std::size_t>(n * bytesEach)), first, static_cast<std::size_t>(n));
      first += n;
    }
  }

  // A u64 count whose elements take at least `bytesEach` bytes each.
  std::uint64_t count(const char* what, std::uint64_t bytesEach, Limit limit = kNoLimit) {
    const std::uint64_t at = offset_;
    return checkedCount(value<std::uint64_t>(), at, what, bytesEach, limit);
  }

  // `n`, the count read at offset `at`, once it is checked as count() checks it.
  std::uint64_t checkedCount(std::uint64_t n, std::uint64_t at, const char* what, std::uint64_t bytesEach,
                             Limit limit = kNoLimit) const {
    if (n > remaining() / bytesEach || n > limit.most) [[unlikely]]
      refuseCount(n, at, what, bytesEach, limit);
    return n;
  }

  // Kept out of the way of the checks above, which run once per link list.
  [[noreturn, gnu::cold, gnu::noinline]] void refuseCount(std::uint64_t n, std::uint64_t at, const char* what,
                                                          std::uint64_t bytesEach, Limit limit) const {
    if (n > remaining() / bytesEach)
      fail(std::string(what) + " count " + describe(n) + " needs " +
               (n > std::numeric_limits<std::uint64_t>::max() / bytesEach ? std::string("more") : describe(n * bytesEach)) +
               " bytes, file has " + describe(remaining()) + " left",
           at);
    fail(std::string(what) + " count " + describe(n) + " is more than " + limit.what + " (" + describe(limit.most) + ")", at);
  }

  // Copies the next `n` plain values to `destination`.
  template <typename T>
  void copyTo(T* destination, std::uint64_t n) {
    forEachRun(n, sizeof(T), [&](const char* bytes, std::uint64_t first, std::size_t run) {
      std::memcpy(destination + first, bytes, run * sizeof(T));
    });
  }

  // Appends the next `n` plain values to `values`; callers have checked
  // that the file holds them.
  template <typename Container>
  void append(Container& values, std::uint64_t n) {
    const std::size_t start = values.size();
    values.resize(start + static_cast<std::size_t>(n));
    copyTo(values.data() + start, n);
  }

  // A counted list of plain values, appended to `values`.
  template <typename Container>
  void list(Container& values, const char* what, Limit limit = kNoLimit) {
    append(values, count(what, sizeof(typename Container::value_type), limit));
  }

 private:
  // Moves what is left of the buffer to its start and reads until it holds
  // `wanted` bytes.
  [[gnu::noinline]] void refill(std::size_t wanted) {
    std::size_t kept = static_cast<std::size_t>(end_ - next_);
    std::memmove(buffer_.get(), next_, kept);
    next_ = buffer_.get();
    end_ = next_ + kept;
    while (kept < wanted) {
      const std::uint64_t unread = remaining() - kept;
      const std::size_t got =
          readAt_(end_, static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - kept, unread)), offset_ + kept);
      if (got == 0) fail("the input ends " + describe(unread) + " bytes before the size it was given", offset_ + kept);
      end_ += got;
      kept += got;
    }
    if (afterRefill_) afterRefill_(offset_ + kept);
  }

  const ReadAt& readAt_;
  std::function<void(std::uint64_t)> afterRefill_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  char* next_;
  char* end_;
  std::uint64_t inputEnd_;
  std::uint64_t offset_;
};

// A file that is no memory file at all, rather than a damaged one.
class NotAMemoryFile : public MemoryFileError {
 public:
  using MemoryFileError::MemoryFileError;
};

// Reserves the whole of a table whose count was checked against the bytes
// left, so that it costs no more than the file holds.
template <typename Table>
void reserveTable(Table& values, std::uint64_t count) {
  values.reserve(static_cast<std::size_t>(count));
}

// A refusal found while reading but reported only after the checks that
// come before it, so that each file gets the one message it always got.
struct Refusal {
  std::string what;
  std::uint64_t at = 0;
};

// How many neuron records the reading thread has placed, for the link lists
// read beside them: a list goes into its record only once the record is
// there. A reading that fails lets the lists go. The count is published
// under a mutex with a condition variable rather than by std::atomic's own
// wait, which GCC 12's library can leave waiting for ever on systems
// without futexes (Windows).
class RecordGate {
 public:
  void placed(std::uint64_t records) {
    {
      std::lock_guard lock(mutex_);
      placed_.store(records, std::memory_order_release);
    }
    changed_.notify_all();
  }
  void abandon() { placed(kAbandoned); }
  // Waits until record `j` is placed and answers how many are; 0 when the
  // reading failed.
  std::uint64_t waitFor(std::uint64_t j) const {
    std::uint64_t placed = placed_.load(std::memory_order_acquire);
    if (placed <= j) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return (placed = placed_.load(std::memory_order_acquire)) > j; });
    }
    return placed == kAbandoned ? 0 : placed;
  }

 private:
  static constexpr std::uint64_t kAbandoned = std::numeric_limits<std::uint64_t>::max();
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::atomic<std::uint64_t> placed_{0};
};

// Ends the reading of the link lists when the records failed.
struct RecordsAbandoned {};

// Tells a load's progress in whole percents, on the thread that reads the
// file: reading it is the first kReadingShare percent, checking its links
// and placing their lastWords the rest.
class ProgressReport {
 public:
  explicit ProgressReport(const LoadProgress& tell) : tell_(tell) {}
  void reading(std::uint64_t bytes, std::uint64_t fileSize) { tell(kReadingShare * bytes / std::max<std::uint64_t>(fileSize, 1)); }
  void placing(std::uint64_t link, std::uint64_t links) {
    tell(kReadingShare + (100 - kReadingShare) * link / std::max<std::uint64_t>(links, 1));
  }
  void done() { tell(100); }

 private:
  static constexpr std::uint64_t kReadingShare = 70;
  void tell(std::uint64_t percent) {
    if (!tell_ || static_cast<int>(percent) <= told_) return;
    told_ = static_cast<int>(percent);
    tell_(told_);
  }
  const LoadProgress& tell_;
  int told_ = -1;
};

// The file read into a Memory built aside from the current one, and checked
// on the way: every stored id against the table, and the shape training and
// generation rely on. Word neurons stand alone; a composite neuron has a
// shorter prefix and suffix and a word as last word, its suffix chain ends at
// that word, and it continues its list's owner by one token. Whatever passes
// can be trained on and saves to a file that passes again. Offsets point at
// the offending entry. Messages are only put together for a refusal. The
// loader parses and checks; the MemoryBuilder derives the rest.
//
// Threads. In a file of kThreadedFileBytes or more, the steps below marked
// aside run on a thread each, beside the reading thread; in a smaller one
// each runs where its future is asked for. What each writes, phase by phase:
//
//   phase               | reading thread (load())           | aside
//   --------------------+-----------------------------------+------------------------------------
//   1 head, vocabulary, | name, excludedIds, vocabulary,    | -
//     word ids          | wordNeuronIds                     |
//   2 records, link     | every record's stored fields,     | word maps (fillWordMaps): the
//     lists             | wordBits_, recordGate_            | builder's two maps, nothing else;
//                       |                                   | link lists (readLinkLists), read
//                       |                                   | from the file beside the records:
//                       |                                   | each record's `links`, the arena's
//                       |                                   | link slots, links_
//   3 lastWords         | the lastWord slots (along         | record checks and chainLength of
//                       | prefixes, else placeLastWords),   | every record (chainLengthFromEarlier
//                       | linkRefusal_, alongPrefixes_      | as checked, computeChainLengths),
//                       |                                   | from the end of the records on;
//                       |                                   | the index (indexLongLists): the
//                       |                                   | index, indexingFailure_
//   4 checks, totals    | the totals (countTotals)          | -
//
// The link lists go into record j only once the reading thread has placed
// it (recordGate_): the record is then whole, and the reading thread does
// not touch it again. Every other step aside only reads what an earlier
// phase finished: the word maps read phase 1, the record checks the
// records' stored fields and wordBits_, the index the link slots and the
// stored fields. A record's `links` and its `chainLength` are separate
// members of it, so the link lists and the checks never write the same
// bytes. The phases meet where load() asks the futures for their results:
// the link lists' at the end of phase 2, the index's at the end of phase 3,
// the checks' and the word maps' in phase 4, before anything they read is
// freed and before the builder hands the model over.
class ModelLoader {
 public:
  ModelLoader(const ReadAt& readAt, std::uint64_t fileSize, MemoryBuilder& b, ProgressReport& progress)
      : readAt_(readAt),
        fileSize_(fileSize),
        in_(readAt, 0, fileSize, [this](std::uint64_t offset) { progress_.reading(offset, linksAt_ ? linksAt_ : fileSize_); }),
        b_(b),
        threaded_(fileSize >= kThreadedFileBytes),
        progress_(progress) {}

  // Refusals are reported in the order a single pass would meet them.
  void load() {
    readHead();
    readVocabulary();
    readWordNeuronIds();
    std::future<void> wordMaps = aside([this] { fillWordMaps(); });
    const std::uint64_t records = readRecordCount();
    linksAt_ = in_.offset() + records * kRecordBytes;
    std::future<void> linkLists = aside([this, records] { readLinkLists(records); });
    readNeuronRecords(records);
    std::future<void> recordChecks = aside([this] {
      if (!checkRecords(PrefixOrders::LeftToLinks)) b_.computeChainLengths();  // the checks made every chain end
    });
    linkLists.get();
    placeLastWords();
    checkExcludedIds();
    checkWordNeuronIds();
    awaitRecordChecks(recordChecks);
    if (linkRefusal_) refuse(linkRefusal_->what, linkRefusal_->at);
    wordMaps.get();
    if (indexingFailure_) std::rethrow_exception(indexingFailure_);
    b_.countTotals();
    progress_.done();
  }

  // What the builder asks of its source: the lastWord kept beside a link,
  // checked in list order, or only read for the index.
  NeuronId lastWordOf(std::size_t j, std::uint64_t i, std::uint32_t k, NeuronId child) {
    if (i % kLinksPerReport == 0) progress_.placing(i, links_);
    // Wide: the records are checked after the links, and an order may be the largest int.
    return checkedLink(j, i, k, child, std::int64_t{records()[j].order} + 1);
  }
  NeuronId lastWordOf(NeuronId child) const { return inTable(child) ? lastTokenOf(child) : kNoNeuron; }
  void prefetch(NeuronId id) const {
    if (inTable(id)) __builtin_prefetch(&records()[static_cast<std::size_t>(id)]);
  }

 private:
  // Below this, starting the threads costs more than they save.
  static constexpr std::uint64_t kThreadedFileBytes = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kLinksPerReport = std::uint64_t{1} << 16;
  static constexpr std::size_t kRecordsPerReport = std::size_t{1} << 16;

  // On its own thread where that pays and one can be started, else when its
  // result is asked for.
  template <typename Work>
  std::future<void> aside(Work&& work) const {
    const auto policy = threaded_ ? std::launch::async | std::launch::deferred : std::launch::deferred;
    return std::async(policy, std::forward<Work>(work));
  }

  [[noreturn, gnu::cold]] static void refuse(const std::string& what, std::uint64_t at) {
    throw MemoryFileError(what + " at offset " + describe(at));
  }

  const LargeTable<Neuron>& records() const { return b_.records(); }

  // ---- reading ----

  // The stored statistics are read past: the model's own are computed from
  // what it holds.
  void readHead() {
    b_.name().clear();  // a new Memory is "unnamed"
    in_.append(b_.name(), nameLength());
    for (int k = 0; k < 8; ++k) (void)in_.value<std::int32_t>();
    excludedAt_ = in_.offset();
    in_.list(b_.excludedIds(), "excluded id", kIdLimit);
  }

  // The first 8 bytes of a text file, a picture or a program, read as the
  // length of the model name, claim billions of units that the file does
  // not hold: such a file is told apart from a damaged memory file.
  std::uint64_t nameLength() {
    if (in_.remaining() < sizeof(std::uint64_t))
      throw NotAMemoryFile(in_.remaining() == 0 ? "it is empty" : "it is too short to hold a model");
    const std::uint64_t at = in_.offset();
    const auto length = in_.value<std::uint64_t>();
    if (length > in_.remaining() / sizeof(char16_t) && length > std::numeric_limits<std::uint32_t>::max())
      throw NotAMemoryFile("it does not start with a model name");
    return in_.checkedCount(length, at, "name", sizeof(char16_t));
  }

  // No token the tokenizer makes is empty; refusing them here also ends a
  // file of zeros at its first token.
  void readVocabulary() {
    const std::uint64_t vocabularySize = in_.count("vocabulary", sizeof(std::uint64_t), kIdLimit);
    // Room for all at once, as far as the file holds their bytes: growing
    // a table of strings moves them all each time.
    const std::size_t bytesEach = sizeof(std::u16string);
    b_.vocabulary().reserve(static_cast<std::size_t>(std::min(vocabularySize, in_.remaining() / bytesEach)));
    for (std::uint64_t k = 0; k < vocabularySize; ++k) {
      const std::uint64_t at = in_.offset();
      std::u16string& token = b_.vocabulary().emplace_back();
      in_.list(token, "token");
      if (token.empty()) in_.fail("vocabulary token " + describe(k) + " is empty", at);
    }
  }

  void readWordNeuronIds() {
    const std::uint64_t at = wordIdsAt_ = in_.offset();
    const std::uint64_t count = in_.count("word neuron id", sizeof(NeuronId));
    if (count != b_.vocabulary().size())
      in_.fail("file holds " + describe(count) + " word neuron ids for " + describe(b_.vocabulary().size()) +
                   " vocabulary tokens",
               at);
    in_.append(b_.wordNeuronIds(), count);
  }

  // Reserves the table whole before the link lists start filling it.
  std::uint64_t readRecordCount() {
    recordsAt_ = in_.offset();
    const std::uint64_t recordCount = in_.count("neuron record", kRecordBytes, kIdLimit);
    reserveTable(b_.records(), recordCount);
    wordBits_.assign(static_cast<std::size_t>((recordCount + 63) / 64), 0);
    return recordCount;
  }

  void readNeuronRecords(std::uint64_t recordCount) {
    auto& neurons = b_.records();
    try {
      const BackgroundCommit neuronPages = commitInBackground(neurons);
      in_.forEachRun(recordCount, kRecordBytes, [&](const char* bytes, std::uint64_t first, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
          FileRecord r;
          std::memcpy(&r, bytes + k * kRecordBytes, kRecordBytes);
          if (r.valueCount != kRecordValues)
            in_.fail("neuron record " + describe(first + k) + " holds " + describe(r.valueCount) + " values instead of 8",
                     in_.offset() - (n - k) * kRecordBytes);
          neurons.push_back(neuronOf(r));
          if (r.order == 1) wordBits_[(first + k) / 64] |= std::uint64_t{1} << (first + k) % 64;
        }
        recordGate_.placed(first + n);
      });
    } catch (...) {
      recordGate_.abandon();
      throw;
    }
  }

  // Every composite neuron is linked once, from its prefix, so no model has
  // more links than neurons. The bound also keeps every list, and the arena
  // that holds them all, within 32-bit offsets. Links are read straight
  // into their place; their lastWords follow once every link is known.
  // The section after the records, with a reader of its own, beside them.
  void readLinkLists(std::uint64_t neurons) {
    Reader in(readAt_, linksAt_, fileSize_);
    const std::uint64_t listCount = in.count("link list", sizeof(std::uint64_t));
    if (listCount != neurons)
      in.fail("file holds " + describe(listCount) + " link lists for " + describe(neurons) + " neurons", linksAt_);
    // A block holds less than twice its links: reserved ahead, the arena
    // never moves while it fills. Only the blocks taken are committed.
    b_.reserveLinkSlots(static_cast<std::size_t>(std::min<std::uint64_t>(2 * neurons, LinkArena::kMaxSlots / 2)));
    std::uint64_t links = 0;
    std::uint64_t placed = 0;
    for (std::size_t j = 0; j < neurons; ++j) {
      const Limit linksLeft{neurons - links, "the links left for the neurons"};
      const std::uint64_t count = in.count("link", sizeof(NeuronId), linksLeft);
      if (j >= placed && (placed = recordGate_.waitFor(j)) == 0) throw RecordsAbandoned{};
      in.copyTo(b_.reserveLinks(j, static_cast<std::uint32_t>(count)), count);
      links += count;
    }
    if (in.remaining() != 0)
      in.fail(describe(in.remaining()) + " unexpected bytes after the last link list", in.offset());
    links_ = links;
  }

  // The index needs only the links and the stored fields of the neurons
  // they lead to, so it is built beside the placing of the lastWords.
  void placeLastWords() {
    std::future<void> indexing = aside([&] { indexLongLists(); });
    alongPrefixes_ = placeLastWordsAlongPrefixes();
    if (!alongPrefixes_) b_.placeLastWords(*this);
    indexing.get();
  }

  // Links as training leaves them pass every check of checkedLink(): they
  // need no other.
  bool placeLastWordsAlongPrefixes() {
    const std::size_t neurons = records().size();
    std::uint64_t placed = 0;
    for (std::size_t first = 0; first < neurons; first += kRecordsPerReport) {
      const std::size_t last = std::min(neurons, first + kRecordsPerReport);
      const std::optional<std::uint64_t> run = b_.placeLastWordsAlongPrefixes(first, last);
      if (!run) return false;
      placed += *run;
      progress_.placing(last, neurons);
    }
    return placed == links_;
  }

  // A failure waits in indexingFailure_, to be reported after every refusal.
  void indexLongLists() noexcept {
    try {
      b_.indexLongLists(*this);
    } catch (...) {
      indexingFailure_ = std::current_exception();
    }
  }

  // The lastWord to keep beside a link; records the first link that leads
  // outside the table or to a neuron of the wrong order.
  NeuronId checkedLink(std::size_t j, std::uint64_t k, std::uint32_t index, NeuronId child, std::int64_t childOrder) {
    const bool inside = inTable(child);
    if (inside && orderOf(child) == childOrder) return lastTokenOf(child);
    if (!linkRefusal_) {
      const std::string what = "link " + describe(index) + " of neuron " + describe(j);
      const std::uint64_t at = linksAt_ + 8 + 8 * (j + 1) + 4 * k;
      if (!inside)
        linkRefusal_ = Refusal{what + outsideTheTable(child), at};
      else
        linkRefusal_ = Refusal{what + " leads to neuron " + std::to_string(child) + " of order " +
                                   std::to_string(orderOf(child)) + ", not " + std::to_string(childOrder),
                               at};
    }
    return lastWordOf(child);
  }

  // ---- checking ----

  std::int64_t tableSize() const { return static_cast<std::int64_t>(records().size()); }
  bool inTable(std::int64_t id) const { return id >= 0 && id < tableSize(); }
  std::string outsideTheTable(std::int64_t id) const {
    return " is " + std::to_string(id) + ", outside the table of " + std::to_string(tableSize()) + " neurons";
  }
  void requireId(std::int64_t id, const char* what, std::size_t j, std::uint64_t at) const {
    if (!inTable(id)) refuseOutside(id, what, j, at);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuseOutside(std::int64_t id, const char* what, std::size_t j,
                                                            std::uint64_t at) const {
    refuse("neuron " + describe(j) + ": " + what + outsideTheTable(id), at);
  }
  void requireOptionalId(std::int64_t id, const char* what, std::size_t j, std::uint64_t at) const {
    if (id != kNoNeuron) requireId(id, what, j, at);
  }
  bool isWord(NeuronId id) const {
    const auto bit = static_cast<std::size_t>(id);
    return (wordBits_[bit / 64] >> (bit % 64)) & 1;
  }
  std::int32_t orderOf(NeuronId id) const { return records()[static_cast<std::size_t>(id)].order; }
  // The token a neuron ends with: its own for a word neuron.
  NeuronId lastTokenOf(NeuronId id) const {
    const Neuron& n = records()[static_cast<std::size_t>(id)];
    return n.order == 1 ? id : n.lastWord;
  }

  // Distinct ids inside the table, so that the statistics' count of the
  // neurons left never goes below zero.
  void checkExcludedIds() {
    std::vector<bool> seen(records().size());
    const std::vector<std::int32_t>& excluded = b_.excludedIds();
    for (std::size_t k = 0; k < excluded.size(); ++k) {
      const std::int32_t id = excluded[k];
      const std::uint64_t at = excludedAt_ + 8 + 4 * k;
      if (!inTable(id)) refuse("excluded id " + describe(k) + outsideTheTable(id), at);
      if (seen[static_cast<std::size_t>(id)]) refuse("excluded id " + describe(k) + " repeats " + std::to_string(id), at);
      seen[static_cast<std::size_t>(id)] = true;
    }
  }

  void checkWordNeuronIds() {
    const std::vector<NeuronId>& ids = b_.wordNeuronIds();
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const NeuronId id = ids[k];
      const std::uint64_t at = wordIdsAt_ + 8 + 4 * k;
      const std::string what = "word neuron id of vocabulary entry ";
      if (!inTable(id)) refuse(what + describe(k) + outsideTheTable(id), at);
      if (!isWord(id)) refuse(what + describe(k) + " names a neuron of order " + std::to_string(orderOf(id)), at);
    }
  }

  // Links placed along prefixes prove that every prefix is one token
  // shorter than its neuron. The checks aside leave that comparison to
  // them, and look up one neuron less per record; where the links are any
  // other way, the records are checked again in full for the first fault.
  enum class PrefixOrders { Checked, LeftToLinks };
  void awaitRecordChecks(std::future<void>& checks) {
    if (alongPrefixes_) return checks.get();
    try {
      checks.get();
    } catch (const MemoryFileError&) {
      checkRecords(PrefixOrders::Checked, false);
      throw;
    }
    checkRecords(PrefixOrders::Checked, false);
  }

  // Answers whether every chain length is known, when asked to find them.
  bool checkRecords(PrefixOrders prefixOrders, bool chainLengths = true) {
    bool chainsKnown = true;
    const std::size_t n = records().size();
    for (std::size_t j = 0; j < n; ++j) {
      if (j + kAhead < n) {
        const Neuron& ahead = records()[j + kAhead];
        if (prefixOrders == PrefixOrders::Checked) prefetch(ahead.prefix);
        prefetch(ahead.suffix);
      }
      checkRecord(j, prefixOrders);
      if (chainLengths) chainsKnown &= b_.chainLengthFromEarlier(j);  // a suffix checked before it ends its chain
    }
    return chainsKnown;
  }
  static constexpr std::size_t kAhead = 16;

  void checkRecord(std::size_t j, PrefixOrders prefixOrders) const {
    const Neuron& r = records()[j];
    const std::uint64_t at = recordsAt_ + 8 + j * kRecordBytes;
    const auto where = [j] { return "neuron " + describe(j); };
    if (r.id != static_cast<std::int64_t>(j)) refuse(where() + " has id " + std::to_string(r.id), at);
    if (r.order < 1 || r.order > tableSize()) refuse(where() + " has order " + std::to_string(r.order), at);
    requireOptionalId(r.prefix, "prefix", j, at);
    requireOptionalId(r.suffix, "suffix", j, at);
    requireOptionalId(r.searchParent, "searchParent", j, at);
    requireOptionalId(r.lastWord, "lastWord", j, at);
    const bool word = r.order == 1;
    const int parts = (r.prefix != kNoNeuron) + (r.suffix != kNoNeuron) + (r.lastWord != kNoNeuron);
    if (word && parts != 0) refuse(where() + " is a word neuron with a prefix, suffix or last word", at);
    if (!word && parts != 3)
      refuse(where() + " of order " + std::to_string(r.order) + " lacks a prefix, suffix or last word", at);
    if (word) return;
    if (prefixOrders == PrefixOrders::Checked && orderOf(r.prefix) >= r.order)
      refuse(where() + ": prefix is not shorter", at);
    if (orderOf(r.suffix) >= r.order) refuse(where() + ": suffix is not shorter", at);
    if (!isWord(r.lastWord)) refuse(where() + ": lastWord is not a word neuron", at);
    // By induction over the falling orders, this makes the whole chain end there.
    if (lastTokenOf(r.suffix) != r.lastWord)
      refuse(where() + ": suffix chain ends at " + std::to_string(lastTokenOf(r.suffix)) + ", not at its last word " +
                 std::to_string(r.lastWord),
             at);
  }

  // A token or a word neuron listed twice would make the two word maps
  // disagree with the vocabulary.
  void fillWordMaps() {
    const std::optional<MemoryBuilder::WordRepeat> repeat = b_.fillWordMaps();
    if (!repeat) return;
    const std::size_t k = repeat->entry;
    const std::uint64_t at = wordIdsAt_ + 8 + 4 * k;
    if (repeat->token) refuse("vocabulary token " + describe(k) + " repeats an earlier token", at);
    refuse("word neuron id of vocabulary entry " + describe(k) + " repeats " + std::to_string(b_.wordNeuronIds()[k]),
           at);
  }

  const ReadAt& readAt_;
  const std::uint64_t fileSize_;
  Reader in_;
  MemoryBuilder& b_;
  const bool threaded_;
  RecordGate recordGate_;
  ProgressReport& progress_;
  std::uint64_t links_ = 0;
  bool alongPrefixes_ = false;
  // Which neurons are words, a bit each: small enough to stay in the cache,
  // where the check of every last word would look up a record.
  std::vector<std::uint64_t> wordBits_;
  std::optional<Refusal> linkRefusal_;
  std::exception_ptr indexingFailure_;
  // Where the id-holding sections start, for messages.
  std::uint64_t excludedAt_ = 0, wordIdsAt_ = 0, recordsAt_ = 0, linksAt_ = 0;
};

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

// Reads, checks and builds the model aside, then makes it the current one.
int loadModel(const ReadAt& readAt, std::uint64_t size, const std::string& name, const LoadProgress& progress) {
  return reportingFailures(name, "load", [&] {
    MemoryBuilder builder;
    try {
      ProgressReport report(progress);
      ModelLoader(readAt, size, builder, report).load();
    } catch (const NotAMemoryFile& e) {
      throw MemoryFileError("'" + name + "' is not a memory file: " + e.what());
    } catch (const MemoryFileError& e) {
      throw MemoryFileError(refusalFor(name, e.what()));
    }
    Memory staged = builder.finish();
    memory.replaceWith(staged);
    return 1;
  });
}

}  // namespace

void writeMemoryTo(std::ostream& stream) {
  Writer out(*stream.rdbuf());
  writeModel(out, memory);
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

// The threads reading the stream take turns, each seeking to where it reads.
int loadMemoryFrom(std::istream& stream, std::uint64_t size, const std::string& name) {
  std::streambuf& source = *stream.rdbuf();
  const std::streampos start = source.pubseekoff(0, std::ios::cur, std::ios::in);
  std::mutex turns;
  const ReadAt readAt = [&](char* data, std::size_t bytes, std::uint64_t offset) {
    const std::lock_guard<std::mutex> turn(turns);
    const std::streampos at = start + static_cast<std::streamoff>(offset);
    if (start == std::streampos(-1) || source.pubseekpos(at, std::ios::in) != at)
      throw FileError("cannot read '" + name + "': the stream cannot seek");
    return static_cast<std::size_t>(source.sgetn(data, static_cast<std::streamsize>(bytes)));
  };
  return loadModel(readAt, size, name, {});
}

int loadMemory(const std::string& path, const LoadProgress& progress) {
  return reportingFailures(path, "load", [&] {
    OpenedInput input = openInput(path, InputKinds::RegularFile);
    const int fd = input.fd.get();
    adviseSequentialReading(fd);
    const ReadAt readAt = [&](char* data, std::size_t bytes, std::uint64_t offset) {
      return readSomeAt(fd, data, bytes, offset, path);
    };
    return loadModel(readAt, static_cast<std::uint64_t>(input.info.size), path, progress);
  });
}

}  // namespace corvane
