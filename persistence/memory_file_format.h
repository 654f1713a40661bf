// What the saver and the loader of the memory file share of its layout
// (described whole in memory_file.h): the neuron record as it lies in the
// file and the size of the buffer the file moves through.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/memory.h"

namespace corvane {

static_assert(std::endian::native == std::endian::little,
              "the memory file is little-endian and written as raw memory");

inline constexpr std::size_t kRecordValues = 8;
inline constexpr std::size_t kRecordBytes = sizeof(std::uint64_t) + kRecordValues * sizeof(std::int32_t);

// Saving and loading move the file through one buffer of at most this size:
// few system calls, and a buffer that stays in the cache while it is parsed.
// Small files get a small buffer.
inline constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
inline constexpr std::size_t kFirstBufferBytes = std::size_t{1} << 16;

// A neuron record as it lies in the file.
struct FileRecord {
  std::uint64_t valueCount;
  std::int32_t id, activation, order, prefix, suffix, searchParent, lastWord, flag;
};
static_assert(sizeof(FileRecord) == kRecordBytes);

inline FileRecord fileRecordOf(const Neuron& n) {
  return {kRecordValues, n.id, n.activation, n.order, n.prefix, n.suffix, n.searchParent, n.lastWord, n.flag ? 1 : 0};
}

inline Neuron neuronOf(const FileRecord& r) {
  Neuron n;
  n.id = r.id;
  n.activation = r.activation;
  n.order = r.order;
  n.prefix = r.prefix;
  n.suffix = r.suffix;
  n.searchParent = r.searchParent;
  n.lastWord = r.lastWord;
  n.flag = r.flag != 0;
  return n;
}

// A refusal as the user reads it: what is wrong, and where the bytes that
// show it start.
inline std::string refusalText(const std::string& what, std::uint64_t offset) {
  return what + " at offset " + std::to_string(offset);
}

}  // namespace corvane
