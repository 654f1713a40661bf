// Huge pages for large tables that are filled at once. On a virtual machine
// every 4 KiB page fault costs microseconds, and random reads across tens of
// megabytes miss the TLB far less often with 2 MiB pages.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

// Asks for huge pages in the 2 MiB-aligned part of [data, data + bytes). A
// hint only: where the system declines, nothing changes.
inline void adviseHugePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (begin + bytes) & ~(kHugePage - 1);
  if (from < to) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Reserves room for `count` values, on huge pages where they are large enough.
template <typename T>
void reserveOnHugePages(std::vector<T>& values, std::size_t count) {
  values.reserve(count);
  adviseHugePages(values.data(), values.capacity() * sizeof(T));
}

}  // namespace corvane
