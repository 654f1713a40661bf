// Storage for the model's large tables, backed by 2 MiB pages where the
// system offers them.
//
// Training and generation jump around tables of tens of megabytes. With
// 4 KiB pages nearly every such access also misses the address translation
// cache, and every new page of a growing table costs a page fault; with
// 2 MiB pages both costs drop by a factor of 512. Blocks below kLargeBlock
// come from operator new as usual. Large blocks are mapped directly and
// marked for transparent huge pages; pages are still only committed as
// they are first touched, so a table reserved ahead costs nothing until it
// fills. Where huge pages are unavailable the mapping simply keeps 4 KiB
// pages.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <stop_token>
#include <thread>
#include <vector>

namespace corvane {

inline constexpr std::size_t kLargePage = std::size_t{2} << 20;
inline constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// A size or an address rounded up to a whole large page.
inline constexpr std::uintptr_t roundedUpToLargePage(std::uintptr_t n) {
  return (n + kLargePage - 1) / kLargePage * kLargePage;
}

// A mapping of at least `bytes` bytes, aligned to 2 MiB; throws
// std::bad_alloc.
void* mapLargeBlock(std::size_t bytes);
void unmapLargeBlock(void* block, std::size_t bytes) noexcept;
// Marks the whole 2 MiB pages within a block from elsewhere (a large
// string's buffer, before it fills) for transparent huge pages. Advice only.
void adviseLargePages(void* block, std::size_t bytes) noexcept;
// Has the system commit the pages of [from, from + bytes) of a large block
// without touching their contents. Advice: false where it cannot.
bool commitLargePages(void* from, std::size_t bytes) noexcept;

template <typename T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlock) return static_cast<T*>(::operator new(bytes, std::align_val_t{alignof(T)}));
    return static_cast<T*>(mapLargeBlock(bytes));
  }

  void deallocate(T* block, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlock)
      ::operator delete(block, std::align_val_t{alignof(T)});
    else
      unmapLargeBlock(block, bytes);
  }

  friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) noexcept { return true; }
};

// The model's big arrays.
template <typename T>
using LargeTable = std::vector<T, LargePageAllocator<T>>;

// Commits the pages of a block on another thread, from its end backwards,
// while the calling thread fills it from the front. Committing a fresh page
// means the kernel clears it, which costs about as much as filling it; two
// threads meeting in the middle halve that wait. The pages' contents are
// never touched, so the filling thread needs no synchronisation with it.
// Advisory: where the system cannot commit ahead, or no thread can be
// started, the filling thread takes every fault itself as before. The
// destructor stops and joins the worker, so the block must outlive it.
class BackgroundCommit {
 public:
  BackgroundCommit(void* block, std::size_t bytes);

 private:
  std::jthread worker_;
};

// Commits pages of a growing block on another thread, just ahead of where
// the calling thread fills it: the filling thread asks for the stretch it
// will reach next and goes on at once, and finds those pages ready instead
// of waiting for the kernel to clear each. Like BackgroundCommit it never
// touches the contents, and it is advisory: a stretch asked for while the
// worker is busy replaces the one still waiting, and without a thread
// nothing is committed ahead. A block given up meanwhile (a table
// reallocated) costs at most a wasted commit of pages that are unmapped or
// belong to another block, whose contents stay as they are.
class CommitAhead {
 public:
  CommitAhead() = default;
  ~CommitAhead();
  CommitAhead(const CommitAhead&) = delete;
  CommitAhead& operator=(const CommitAhead&) = delete;

  // Commits the large pages from the first that begins at or after `from`
  // to the one holding `to`, less those an earlier request covered: the
  // page holding `from` is the one being filled. The worker starts with the
  // first request that has pages to commit.
  void request(const void* from, const void* to);

 private:
  bool workerRunning();
  void commitRequests();
  // The stop is asked for under mutex_, where the worker checks it, so that
  // it cannot be missed between the check and the wait (a stop_token's
  // callback notifies without that mutex).
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uintptr_t wantedFrom_ = 0;
  std::uintptr_t wantedTo_ = 0;
  // The filling thread's own: the end of its last request, and whether a
  // worker could not be started.
  std::uintptr_t requestedTo_ = 0;
  bool unavailable_ = false;
  std::thread worker_;  // joined by the destructor before the rest goes
};

// The whole capacity of `table`, which must not be reallocated while the
// returned commit lives.
template <typename Table>
BackgroundCommit commitInBackground(Table& table) {
  return BackgroundCommit(table.data(), table.capacity() * sizeof(typename Table::value_type));
}

}  // namespace corvane
