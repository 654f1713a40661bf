// TokenIndex: numbers distinct byte strings 0, 1, 2, ... in the order they
// are first seen, the way a corpus numbers its token types.
//
// Reading a corpus looks up every token here, tens of millions of them, so
// the table is built for that: open addressing with 8-byte slots (a 32-bit
// hash tag and the id) and the token bytes side by side in one buffer, so
// that a look-up reads one slot and, when the tag matches, one stretch of
// bytes. Single-byte tokens (the delimiters, "a", "I") skip the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TokenIndex {
 public:
  TokenIndex() { singleBytes_.fill(kNone); }

  // The id of `token`, a new one (the count so far) when it was not seen.
  std::uint32_t intern(std::string_view token);
  std::size_t size() const { return starts_.size() - 1; }
  std::string_view token(std::uint32_t id) const {
    return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t id = kNone;
  };
  std::uint32_t add(std::string_view token);
  std::uint32_t internLong(std::string_view token);
  // The slot's place in the table: the tag's top bits.
  std::size_t home(std::uint32_t tag) const { return slots_.empty() ? 0 : tag >> (32 - capacityBits_); }
  void grow();

  std::array<std::uint32_t, 256> singleBytes_;
  std::string bytes_;                           // every token, one after the other
  std::vector<std::size_t> starts_{0};          // token k is bytes_[starts_[k], starts_[k + 1])
  std::vector<Slot> slots_;                     // a power of two, at most half full
  unsigned capacityBits_ = 0;
};

}  // namespace corvane
