/*
 * Both classes hand page commits to a helper thread while the caller fills the memory.
 * BackgroundCommit fixes its range at construction and walks it once, sharing only a stop token
 * with its worker. CommitAhead keeps one pending range under mutex_, which request() writes and
 * the worker takes out before committing.
 */
#include "engine/large_pages.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

bool commitPages(std::uintptr_t from, std::uintptr_t to) {
  return commitLargePages(reinterpret_cast<void*>(from), to - from);
}

}  // namespace

BackgroundCommit::BackgroundCommit(void* block, std::size_t bytes) {
  if (bytes < kLargeBlock) return;  // small blocks are not mapped on their own
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = start + roundedUpToLargePage(bytes);
  try {
    worker_ = std::jthread([start, end](std::stop_token stop) {
      // A 5 MiB block is rounded up to 6 MiB and takes three steps, at offsets 4, 2 and 0 MiB. A
      // stop takes effect between pages.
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
    worker_ = std::thread([this] { commitRequests(); });
  } catch (const std::system_error&) {
    unavailable_ = true;  // the filling thread commits every page itself
  } catch (const std::bad_alloc&) {
    unavailable_ = true;
  }
  return !unavailable_;
}

void CommitAhead::request(const void* from, const void* to) {
  const std::uintptr_t begin = roundedUpToLargePage(reinterpret_cast<std::uintptr_t>(from));
  const std::uintptr_t end = roundedUpToLargePage(reinterpret_cast<std::uintptr_t>(to));
  // With nothing requested yet, addresses at 3 and 5 MiB give the range 4 to 6 MiB; asking again
  // up to 6 MiB returns here without locking.
  if (end <= std::max(begin, requestedTo_) || !workerRunning()) return;
  {
    std::lock_guard lock(mutex_);
    wantedFrom_ = std::max(begin, requestedTo_);
    wantedTo_ = end;
  }
  requestedTo_ = end;
  wake_.notify_one();
}

CommitAhead::~CommitAhead() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void CommitAhead::commitRequests() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || wantedTo_ > wantedFrom_; });
    if (stopping_) return;
    const std::uintptr_t from = std::exchange(wantedFrom_, 0);
    const std::uintptr_t to = std::exchange(wantedTo_, 0);
    // Unlocked so that request() need not wait for the kernel; the wait rechecks the range before
    // sleeping, so a request made meanwhile is found.
    lock.unlock();
    commitPages(from, to);
    lock.lock();
  }
}

}  // namespace corvane
