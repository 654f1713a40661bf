#include "engine/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <system_error>

namespace corvane {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* mapLargeBlock(std::size_t bytes) {
  const std::size_t length = roundedUp(bytes);
  if (length < bytes || length + kHugePage < length) throw std::bad_alloc();
  // Map one huge page more than needed and trim both ends to alignment.
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* block = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the block works the same.
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void unmapLargeBlock(void* block, std::size_t bytes) noexcept { munmap(block, roundedUp(bytes)); }

void adviseLargePages(void* block, std::size_t bytes) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t end = (start + bytes) / kHugePage * kHugePage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

BackgroundCommit::BackgroundCommit(void* block, std::size_t bytes) {
  if (bytes < kLargeBlock) return;  // small blocks are not mapped on their own
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t end = start + roundedUp(bytes);
  try {
    worker_ = std::jthread([start, end](std::stop_token stop) {
      for (std::uintptr_t page = end; page > start && !stop.stop_requested();) {
        page -= kHugePage;
        if (madvise(reinterpret_cast<void*>(page), kHugePage, MADV_POPULATE_WRITE) != 0) return;
      }
    });
  } catch (const std::system_error&) {
    // No thread: the filling thread commits every page itself.
  }
}

}  // namespace corvane
