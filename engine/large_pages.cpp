#include "engine/large_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

std::size_t roundedUp(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

// False where the system cannot commit ahead (before Linux 5.14) or the
// range is not mapped.
bool commitPages(std::uintptr_t from, std::uintptr_t to) {
  return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

}  // namespace

void* mapLargeBlock(std::size_t bytes) {
  const std::size_t length = roundedUp(bytes);
  if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
  // Map one huge page more than needed and trim both ends to alignment.
  void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = roundedUp(start);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + kLargePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* block = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the block works the same.
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void unmapLargeBlock(void* block, std::size_t bytes) noexcept { munmap(block, roundedUp(bytes)); }

void adviseLargePages(void* block, std::size_t bytes) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = roundedUp(start);
  const std::uintptr_t end = (start + bytes) / kLargePage * kLargePage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

BackgroundCommit::BackgroundCommit(void* block, std::size_t bytes) {
  if (bytes < kLargeBlock) return;  // small blocks are not mapped on their own
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = start + roundedUp(bytes);
  try {
    worker_ = std::jthread([start, end](std::stop_token stop) {
      for (std::uintptr_t page = end; page > start && !stop.stop_requested();) {
        page -= kLargePage;
        if (!commitPages(page, page + kLargePage)) return;
      }
    });
  } catch (const std::system_error&) {
    // No thread: the filling thread commits every page itself.
  }
}

bool CommitAhead::workerRunning() {
  if (worker_.joinable() || unavailable_) return !unavailable_;
  try {
    worker_ = std::jthread([this](std::stop_token stop) { commitRequests(stop); });
  } catch (const std::system_error&) {
    unavailable_ = true;  // the filling thread commits every page itself
  } catch (const std::bad_alloc&) {
    unavailable_ = true;
  }
  return !unavailable_;
}

void CommitAhead::request(const void* from, const void* to) {
  const std::uintptr_t begin = roundedUp(reinterpret_cast<std::uintptr_t>(from));
  const std::uintptr_t end = roundedUp(reinterpret_cast<std::uintptr_t>(to));
  if (end <= std::max(begin, requestedTo_) || !workerRunning()) return;
  {
    std::lock_guard lock(mutex_);
    wantedFrom_ = std::max(begin, requestedTo_);
    wantedTo_ = end;
  }
  requestedTo_ = end;
  wake_.notify_one();
}

void CommitAhead::commitRequests(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (wake_.wait(lock, stop, [this] { return wantedTo_ > wantedFrom_; })) {
    const std::uintptr_t from = std::exchange(wantedFrom_, 0);
    const std::uintptr_t to = std::exchange(wantedTo_, 0);
    lock.unlock();
    commitPages(from, to);
    lock.lock();
  }
}

}  // namespace corvane
