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

// Heads put together from overlapping loads rely on the first byte loading
// into the lowest bits.
static_assert(std::endian::native == std::endian::little);

template <typename Unsigned>
std::uint64_t load(const char* bytes) {
  Unsigned value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A token of up to 7 bytes is its own head: the bytes, then the length in
// the top byte. A longer one's hash starts from its first 7 bytes and a top
// byte of 0xFF, which no short token's length can be. Short heads are put together
// from two overlapping loads of fixed size: a copy of variable length
// would be a library call and a stalled load, for every token.
std::uint64_t headOf(std::string_view token) {
  const char* bytes = token.data();
  const std::size_t length = token.size();
  if (length >= 8) return (load<std::uint64_t>(bytes) & 0x00FFFFFFFFFFFFFFull) | (std::uint64_t{0xFF} << 56);
  std::uint64_t head = 0;
  if (length >= 4) head = load<std::uint32_t>(bytes) | load<std::uint32_t>(bytes + length - 4) << (8 * (length - 4));
  else if (length >= 2) head = load<std::uint16_t>(bytes) | load<std::uint16_t>(bytes + length - 2) << (8 * (length - 2));
  else if (length == 1) head = static_cast<unsigned char>(bytes[0]);
  return head | (std::uint64_t{length} << 56);
}

// A long token's slot holds its length and the offset of its bytes in
// place of its head, so that comparing it reads the bytes straight away,
// not first where they start. The key's head is the same with no offset.
constexpr unsigned kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
// Longer tokens' lengths are found where they start.
constexpr std::size_t kLengthField = 0xFFFF;

std::uint64_t longHead(std::size_t length, std::uint64_t offset) {
  return (std::uint64_t{0xFF} << 56) | (std::uint64_t{std::min(length, kLengthField)} << kOffsetBits) | offset;
}

}  // namespace

// Longer tokens are hashed eight bytes at a time.
TokenIndex::Key TokenIndex::keyOf(std::string_view token) {
  const std::uint64_t head = headOf(token);
  std::uint64_t hash = mix(0, head);
  for (std::size_t i = 7; i < token.size(); i += 8) {
    const std::size_t left = token.size() - i;
    // The last word, short, is the token's last 8 bytes shifted down: a
    // copy of variable length would be a library call.
    const std::uint64_t word = left >= 8 ? load<std::uint64_t>(token.data() + i)
                                         : load<std::uint64_t>(token.data() + token.size() - 8) >> (8 * (8 - left));
    hash = mix(hash, word);
  }
  const auto tag = static_cast<std::uint32_t>((hash * kMultiplier) >> 32);
  return {token.size() <= 7 ? head : longHead(token.size(), 0), tag};
}

std::uint32_t TokenIndex::intern(std::string_view token) {
  return token.size() == 1 ? internSingleByte(token) : internKeyed(token, keyOf(token));
}

void TokenIndex::internAll(std::span<const std::string_view> tokens, std::span<std::uint32_t> ids) {
  // Enough tokens for a dozen or more look-ups of words in flight, also in
  // texts where most tokens are single spaces (16 measured 5 to 10 % slower).
  constexpr std::size_t kGroup = 64;
  std::array<Key, kGroup> keys;
  for (std::size_t first = 0; first < tokens.size(); first += kGroup) {
    const std::span<const std::string_view> group = tokens.subspan(first, std::min(kGroup, tokens.size() - first));
    // Bit k: group[k] may be new. New tokens are numbered here, in order.
    std::uint64_t pending = 0;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const std::uint32_t known = group[k].size() == 1 ? singleBytes_[static_cast<unsigned char>(group[k][0])]
                                                       : frequentId(keys[k] = keyOf(group[k]));
      if (known != kNone) {
        ids[first + k] = known;
        continue;
      }
      pending |= std::uint64_t{1} << k;
      if (group[k].size() != 1 && !slots_.empty()) __builtin_prefetch(&slots_[home(keys[k].tag)]);
    }
    for (std::uint64_t left = pending; left != 0 && !slots_.empty(); left &= left - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(left));
      if (group[k].size() > 7) prefetchBytes(slots_[home(keys[k].tag)], keys[k]);
    }
    for (; pending != 0; pending &= pending - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(pending));
      if (group[k].size() == 1) {
        ids[first + k] = internSingleByte(group[k]);
        continue;
      }
      ids[first + k] = internKeyed(group[k], keys[k]);
      if (group[k].size() <= 7) rememberFrequent(keys[k], ids[first + k]);
    }
  }
}

// The front table holds the slots of short tokens looked up lately, one
// per place: the frequent words stay there, in the processor's cache,
// while the main table has long outgrown it. A short token's head is the
// token itself, so a matching head is the token.
std::uint32_t TokenIndex::frequentId(const Key& key) const {
  if (front_.empty() || (key.head >> 56) == 0xFF) return kNone;
  const Slot& slot = front_[key.tag & (kFrontSlots - 1)];
  return slot.head == key.head && slot.tag == key.tag ? slot.id : kNone;
}

void TokenIndex::rememberFrequent(const Key& key, std::uint32_t id) {
  if (!front_.empty()) front_[key.tag & (kFrontSlots - 1)] = {key.head, key.tag, id};
}

std::uint32_t TokenIndex::internSingleByte(std::string_view token) {
  std::uint32_t& id = singleBytes_[static_cast<unsigned char>(token[0])];
  if (id == kNone) id = add(token);
  return id;
}

bool TokenIndex::holds(const Slot& slot, const Key& key, std::string_view token) const {
  if (slot.tag != key.tag) return false;
  if (token.size() <= 7) return slot.head == key.head;
  if ((slot.head >> kOffsetBits) != (key.head >> kOffsetBits)) return false;
  if (token.size() >= kLengthField) return this->token(slot.id) == token;
  const char* kept = bytes_.data() + (slot.head & kOffsetMask);
  // Most long words have at most 16 bytes: two overlapping loads compare them.
  if (token.size() > 16) return std::memcmp(kept, token.data(), token.size()) == 0;
  const std::size_t last = token.size() - 8;
  return load<std::uint64_t>(kept) == load<std::uint64_t>(token.data()) &&
         load<std::uint64_t>(kept + last) == load<std::uint64_t>(token.data() + last);
}

// Comparing a long token reads its bytes, a second wait after the slot's:
// once the home slot has come, the bytes it points to start loading too.
void TokenIndex::prefetchBytes(const Slot& slot, const Key& key) const {
  if (slot.id != kNone && slot.tag == key.tag && (slot.head >> 56) == 0xFF)
    __builtin_prefetch(bytes_.data() + (slot.head & kOffsetMask));
}

std::uint32_t TokenIndex::internKeyed(std::string_view token, const Key& key) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(key.tag); !slots_.empty(); i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kNone) break;
    if (holds(slot, key, token)) return slot.id;
  }
  if ((size() + 1) * 2 > slots_.size()) grow();
  const std::uint64_t offset = bytes_.size();
  if (token.size() > 7 && offset > kOffsetMask) throw std::length_error("more distinct token bytes than the token index can hold");
  const std::uint32_t id = add(token);
  std::size_t i = home(key.tag);
  while (slots_[i].id != kNone) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {token.size() <= 7 ? key.head : longHead(token.size(), offset), key.tag, id};
  return id;
}

std::uint32_t TokenIndex::add(std::string_view token) {
  if (size() >= kNone - 1) throw std::length_error("more distinct tokens than 32-bit ids can number");
  starts_.push_back(bytes_.size() + token.size());
  try {
    bytes_.append(token);
  } catch (...) {
    starts_.pop_back();  // a failure leaves the index as it was
    throw;
  }
  return static_cast<std::uint32_t>(size() - 1);
}

// The lists are advised onto large pages: filling tens of megabytes of
// 4 KiB pages costs a fault for each.
void TokenIndex::reserve(std::size_t types) {
  if (types <= size()) return;
  starts_.reserve(types + 1);
  adviseLargePages(starts_.data(), starts_.capacity() * sizeof starts_[0]);
  // As long on average as the types so far, with a byte to spare.
  bytes_.reserve(types * (bytes_.size() / std::max<std::size_t>(size(), 1) + 1));
  adviseLargePages(bytes_.data(), bytes_.capacity());
  // At most half full; the home slot takes the tag's top bits, 32 of them at most.
  const auto bits = static_cast<unsigned>(std::bit_width(std::min(types, std::size_t{1} << 31) * 2 - 1));
  if (bits > capacityBits_) rehash(std::max(bits, 10u));
}

void TokenIndex::grow() {
  if (capacityBits_ == 32) throw std::length_error("more distinct tokens than the token index can hold");
  rehash(std::max(capacityBits_ + 1, 10u));
}

// A larger table keeps every tag; the slots are placed anew by their tags
// alone, with no token hashed again.
void TokenIndex::rehash(unsigned bits) {
  decltype(slots_) old(std::size_t{1} << bits);
  old.swap(slots_);
  capacityBits_ = static_cast<unsigned>(std::countr_zero(slots_.size()));
  if (front_.empty() && slots_.size() > kFrontSlots) front_.resize(kFrontSlots);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.id == kNone) continue;
    std::size_t i = home(slot.tag);
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace corvane
