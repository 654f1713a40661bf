#include "engine/token_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace corvane {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 29);
}

// Eight bytes at a time; tokens are mostly shorter than that.
std::uint32_t hashTag(std::string_view token) {
  std::uint64_t hash = token.size() * kMultiplier;
  std::size_t i = 0;
  for (; token.size() - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, token.data() + i, 8);
    hash = mix(hash, word);
  }
  std::uint64_t rest = 0;
  std::memcpy(&rest, token.data() + i, token.size() - i);
  hash = mix(hash, rest) * kMultiplier;
  return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

std::uint32_t TokenIndex::intern(std::string_view token) {
  if (token.size() != 1) return internLong(token);
  std::uint32_t& id = singleBytes_[static_cast<unsigned char>(token[0])];
  if (id == kNone) id = add(token);
  return id;
}

std::uint32_t TokenIndex::internLong(std::string_view token) {
  const std::uint32_t tag = hashTag(token);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(tag); !slots_.empty(); i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.id == kNone) break;
    if (slot.tag == tag && this->token(slot.id) == token) return slot.id;
  }
  if ((size() + 1) * 2 > slots_.size()) grow();
  const std::uint32_t id = add(token);
  std::size_t i = home(tag);
  while (slots_[i].id != kNone) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {tag, id};
  return id;
}

std::uint32_t TokenIndex::add(std::string_view token) {
  if (size() >= kNone - 1) throw std::length_error("more distinct tokens than 32-bit ids can number");
  starts_.reserve(starts_.size() + 1);  // so that a failure below leaves both as they were
  bytes_.append(token);
  starts_.push_back(bytes_.size());
  return static_cast<std::uint32_t>(size() - 1);
}

// Doubling keeps every tag; the slots are placed anew by their tags alone,
// with no token hashed again.
void TokenIndex::grow() {
  // The home slot takes the tag's top bits, 32 of them at most.
  if (capacityBits_ == 32) throw std::length_error("more distinct tokens than the token index can hold");
  std::vector<Slot> old(std::size_t{1} << std::max(capacityBits_ + 1, 10u));
  old.swap(slots_);
  capacityBits_ = static_cast<unsigned>(std::countr_zero(slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id == kNone) continue;
    std::size_t i = home(slot.tag);
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace corvane
