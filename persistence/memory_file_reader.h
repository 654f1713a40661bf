// Reading a memory file into a MemoryBuilder, section by section, with the
// checks that reading itself needs: every count against the bytes left and
// against what the in-memory types hold, before anything is allocated for
// it. A fault met here ends the reading, and MemoryFileError tells it at
// once ("... at offset N"); the checks of what was read are
// memory_file_checks.h's, and which thread reads what is the loader's
// (memory_file_loader.cpp).
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/memory_builder.h"
#include "persistence/memory_file.h"
#include "persistence/memory_file_format.h"

namespace corvane {

// Reads up to `size` bytes of the input, from `offset` on, into `data`; 0 at
// its end. Two threads may call it at once.
using ReadAt = std::function<std::size_t(char* data, std::size_t size, std::uint64_t offset)>;

// A file that is no memory file at all, rather than a damaged one.
class NotAMemoryFile : public MemoryFileError {
 public:
  using MemoryFileError::MemoryFileError;
};

// The most elements a count may announce besides what the bytes left allow.
struct Limit {
  std::uint64_t most;
  const char* what;
};
inline constexpr Limit kNoLimit{std::numeric_limits<std::uint64_t>::max(), ""};
inline constexpr Limit kIdLimit{kMaxNeurons, "32-bit ids can number"};

// Hands out the file's bytes in place from one buffer that is refilled as
// parsing moves on, and keeps the offset, so that every count can be checked
// against the bytes that are left and against what the in-memory types hold
// before anything is allocated for it. Lists grow as their bytes arrive, so a
// count that lies (a sparse file claiming gigabytes) costs no memory up
// front; only the tables indexed by neuron, no larger than the records the
// file holds, are reserved whole.
class ByteReader {
 public:
  // The input's bytes from `begin` to `end`; offsets count from the start
  // of the input. `afterRefill`, if set, is told the offset read up to after
  // each read.
  ByteReader(const ReadAt& readAt, std::uint64_t begin, std::uint64_t end,
             std::function<void(std::uint64_t)> afterRefill = {})
      : readAt_(readAt),
        afterRefill_(std::move(afterRefill)),
        capacity_(static_cast<std::size_t>(std::clamp<std::uint64_t>(end - begin, kRecordBytes, kBufferBytes))),
        buffer_(new char[capacity_]),
        next_(buffer_.get()),
        end_(next_),
        inputEnd_(end),
        offset_(begin) {
    assert(begin <= end);
  }

  std::uint64_t offset() const { return offset_; }
  std::uint64_t remaining() const { return inputEnd_ - offset_; }

  [[noreturn, gnu::cold]] static void fail(const std::string& what, std::uint64_t at) {
    throw MemoryFileError(refusalText(what, at));
  }

  // The next `bytes` (at most kBufferBytes, and never more than the file
  // holds) of the file, valid until the next call. The buffer never holds
  // more than the file has left, so bytes found in it need no other check.
  const char* take(std::size_t bytes) {
    assert(bytes <= capacity_);
    if (static_cast<std::size_t>(end_ - next_) < bytes) [[unlikely]] {
      if (bytes > remaining())
        fail("needs " + std::to_string(bytes) + " bytes, file has " + std::to_string(remaining()) + " left", offset_);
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
    assert(bytesEach != 0 && bytesEach <= capacity_);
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
    assert(n <= remaining() / sizeof(typename Container::value_type));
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
  // Kept out of the way of the checks above, which run once per link list.
  [[noreturn, gnu::cold, gnu::noinline]] void refuseCount(std::uint64_t n, std::uint64_t at, const char* what,
                                                          std::uint64_t bytesEach, Limit limit) const;
  // Moves what is left of the buffer to its start and reads until it holds
  // `wanted` bytes.
  [[gnu::noinline]] void refill(std::size_t wanted);

  const ReadAt& readAt_;
  std::function<void(std::uint64_t)> afterRefill_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  char* next_;
  char* end_;
  std::uint64_t inputEnd_;
  std::uint64_t offset_;
};

// Where the sections that hold ids start, for the offsets of refusals.
struct Sections {
  std::uint64_t excludedIds = 0, wordNeuronIds = 0, records = 0, links = 0;
};

// Which neurons are words, a bit each, set as the records are read: small
// enough to stay in the cache, where the check of every last word would
// look up a record.
class WordBits {
 public:
  void assign(std::uint64_t neurons) { bits_.assign(static_cast<std::size_t>((neurons + 63) / 64), 0); }
  void set(std::uint64_t id) { bits_[static_cast<std::size_t>(id / 64)] |= std::uint64_t{1} << id % 64; }
  // `id` must be inside the table.
  bool has(NeuronId id) const {
    assert(id >= 0 && static_cast<std::size_t>(id) / 64 < bits_.size());
    const auto bit = static_cast<std::size_t>(id);
    return (bits_[bit / 64] >> (bit % 64)) & 1;
  }

 private:
  std::vector<std::uint64_t> bits_;
};

// Ends the reading of the link lists when the records failed.
struct RecordsAbandoned {};

// The steps of reading a file into `builder`, each section once, in the
// order the file holds them: readHead(), readVocabulary(),
// readWordNeuronIds(), readRecordCount(); then readNeuronRecords() and
// readLinkLists(), which may run on two threads at once: a link list goes
// into its record only once the record is placed.
class SectionReader {
 public:
  // `afterRefill` is told how far the reading thread has read, after each
  // read of the file.
  SectionReader(const ReadAt& readAt, std::uint64_t fileSize, MemoryBuilder& builder,
                std::function<void(std::uint64_t)> afterRefill);

  // The name, the stored statistics (read past: the model's own are
  // computed from what it holds) and the excluded ids.
  void readHead();
  void readVocabulary();
  void readWordNeuronIds();
  // Answers the count of records, once the table is reserved whole for
  // them: the link lists fill it while the records are read.
  std::uint64_t readRecordCount();
  // Only after readRecordCount(), whose answer `records` is; reads on
  // from where it stopped.
  void readNeuronRecords(std::uint64_t records);
  // Only after readRecordCount(), whose answer `records` is; with a buffer
  // of its own, so on any thread. Answers the count of links. Throws
  // RecordsAbandoned when the reading of the records failed.
  std::uint64_t readLinkLists(std::uint64_t records);

  const Sections& sections() const { return sections_; }
  // Whole once readNeuronRecords() has returned.
  const WordBits& wordBits() const { return wordBits_; }

 private:
  std::uint64_t nameLength();

  // How many neuron records the reading thread has placed, for the link
  // lists read beside them: a list goes into its record only once the
  // record is there. A reading that fails lets the lists go. The count is
  // published under a mutex with a condition variable rather than by
  // std::atomic's own wait, which GCC 12's library can leave waiting for
  // ever on systems without futexes (Windows).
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

  const ReadAt& readAt_;
  const std::uint64_t fileSize_;
  ByteReader in_;
  MemoryBuilder& b_;
  RecordGate recordGate_;
  Sections sections_;
  WordBits wordBits_;
};

}  // namespace corvane
