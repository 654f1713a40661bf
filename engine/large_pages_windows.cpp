// Large blocks on Windows: VirtualAlloc, with large pages only where the
// account holds the "Lock pages in memory" privilege. Large pages there are
// committed and locked whole, so they are never asked for without it, and
// a refusal falls back to ordinary pages: never a failure.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "engine/large_pages.h"

namespace corvane {

namespace {

bool lockPagesPrivilegeEnabled() {
  static const bool enabled = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool held = LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: the account lacks it
    CloseHandle(token);
    return held;
  }();
  return enabled;
}

// `length` is whole large pages already.
void* largePageBlock(std::size_t length) {
  const std::size_t unit = GetLargePageMinimum();
  if (unit == 0 || kLargePage % unit != 0 || !lockPagesPrivilegeEnabled()) return nullptr;
  return VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                      PAGE_READWRITE);
}

// Reserves room with slack, gives it back and takes the aligned part of it;
// another thread may take the address in between, hence the retries.
void* alignedBlock(std::size_t length) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    void* probe = VirtualAlloc(nullptr, length + kLargePage, MEM_RESERVE, PAGE_NOACCESS);
    if (!probe) return nullptr;
    const auto aligned = roundedUpToLargePage(reinterpret_cast<std::uintptr_t>(probe));
    VirtualFree(probe, 0, MEM_RELEASE);
    if (void* block = VirtualAlloc(reinterpret_cast<void*>(aligned), length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
      return block;
  }
  return VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace

void* mapLargeBlock(std::size_t bytes) {
  const std::size_t length = roundedUpToLargePage(bytes);
  if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
  if (void* block = largePageBlock(length)) return block;
  if (void* block = alignedBlock(length)) return block;
  throw std::bad_alloc();
}

void unmapLargeBlock(void* block, std::size_t) noexcept { VirtualFree(block, 0, MEM_RELEASE); }

// Windows has no advice for memory it did not map itself.
void adviseLargePages(void*, std::size_t) noexcept {}

// Windows commits pages when they are mapped and clears each at its first
// touch; nothing can clear them ahead without touching the contents.
bool commitLargePages(void*, std::size_t) noexcept { return false; }

}  // namespace corvane
