// TokenIndex: numbers distinct byte strings 0, 1, 2, ... in the order they
// are first seen, the way a corpus numbers its token types.
//
// Reading a corpus looks up every token here, tens of millions of them, in
// a table too large for the cache when the corpus is, so a look-up is made
// to touch one slot: open addressing with 16-byte slots that hold the id, a
// 32-bit hash tag and the token's "head", its bytes and length packed in 64
// bits when it has at most 7 bytes (most words), so that it is compared
// there; only longer tokens are compared with the bytes kept aside, whose
// offset and length their heads hold.
// Single-byte tokens (the delimiters, "a", "I") skip the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/large_pages.h"

namespace corvane {

class TokenIndex {
 public:
  TokenIndex() { singleBytes_.fill(kNone); }

  // The id of `token`, a new one (the count so far) when it was not seen.
  std::uint32_t intern(std::string_view token);
  // intern() for each of `tokens` in turn, ids[k] the id of tokens[k]. The
  // slots of a group of tokens start loading before the first is looked up,
  // so that the cache misses of a large table overlap.
  void internAll(std::span<const std::string_view> tokens, std::span<std::uint32_t> ids);
  // Room for `types` distinct tokens in all, so that a table sized once
  // from an estimate replaces the doublings (each a larger table to clear
  // and fill again). Too small an estimate only leaves some doublings.
  void reserve(std::size_t types);
  std::size_t size() const { return starts_.size() - 1; }
  std::string_view token(std::uint32_t id) const {
    return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct Slot {
    std::uint64_t head = 0;
    std::uint32_t tag = 0;
    std::uint32_t id = kNone;
  };
  struct Key {
    std::uint64_t head;
    std::uint32_t tag;
  };
  static Key keyOf(std::string_view token);
  std::uint32_t add(std::string_view token);
  std::uint32_t internSingleByte(std::string_view token);
  std::uint32_t internKeyed(std::string_view token, const Key& key);
  bool holds(const Slot& slot, const Key& key, std::string_view token) const;
  std::uint32_t frequentId(const Key& key) const;
  void rememberFrequent(const Key& key, std::uint32_t id);
  void prefetchBytes(const Slot& slot, const Key& key) const;
  // The slot's place in the table: the tag's top bits.
  std::size_t home(std::uint32_t tag) const { return slots_.empty() ? 0 : tag >> (32 - capacityBits_); }
  void grow();
  void rehash(unsigned bits);

  std::array<std::uint32_t, 256> singleBytes_;
  std::string bytes_;                   // every token, one after the other
  std::vector<std::size_t> starts_{0};  // token k is bytes_[starts_[k], starts_[k + 1])
  std::vector<Slot, LargePageAllocator<Slot>> slots_;  // a power of two, at most half full
  // 256 KiB, from when the main table outgrows it.
  static constexpr std::size_t kFrontSlots = std::size_t{1} << 14;
  std::vector<Slot> front_;
  unsigned capacityBits_ = 0;
};

}  // namespace corvane
