// Large blocks on Linux: anonymous mappings marked for transparent huge pages.
#include <sys/mman.h>

#include <cstdint>

#include "engine/large_pages.h"

namespace corvane {

void* mapLargeBlock(std::size_t bytes) {
  const std::size_t length = roundedUpToLargePage(bytes);
  if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
  // Map one huge page more than needed and trim both ends to alignment.
  void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = roundedUpToLargePage(start);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + kLargePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* block = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the block works the same.
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void unmapLargeBlock(void* block, std::size_t bytes) noexcept { munmap(block, roundedUpToLargePage(bytes)); }

void adviseLargePages(void* block, std::size_t bytes) noexcept {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = roundedUpToLargePage(start);
  const std::uintptr_t end = (start + bytes) / kLargePage * kLargePage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// False before Linux 5.14, which cannot populate ahead, or where the range
// is not mapped.
bool commitLargePages(void* from, std::size_t bytes) noexcept {
  return madvise(from, bytes, MADV_POPULATE_WRITE) == 0;
}

}  // namespace corvane
