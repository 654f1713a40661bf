#include "engine/corpus.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "engine/text_encoding.h"

namespace corvane {

void Corpus::append(std::u16string_view token) { appendWtf8(utf16ToWtf8(token)); }

void Corpus::appendWtf8(std::string_view token) { appendWtf8(std::span(&token, 1)); }

// The ids go through a buffer in the cache: resizing the list first would
// write zeros over its room before the ids, a second pass over the largest
// table reading fills.
void Corpus::appendWtf8(std::span<const std::string_view> tokens) {
  constexpr std::size_t kGroup = 256;
  std::array<std::uint32_t, kGroup> ids;
  for (std::size_t first = 0; first < tokens.size(); first += kGroup) {
    const std::span<const std::string_view> group = tokens.subspan(first, std::min(kGroup, tokens.size() - first));
    typeIndex_.internAll(group, std::span(ids.data(), group.size()));
    tokens_.insert(tokens_.end(), ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(group.size()));
  }
  // The index numbers new types in the order they come, as `types_` does.
  while (types_.size() < typeIndex_.size())
    types_.push_back(wtf8ToUtf16(typeIndex_.token(static_cast<std::uint32_t>(types_.size()))));
}

void Corpus::reserveTypes(std::size_t types) noexcept {
  try {
    typeIndex_.reserve(types);
    types_.reserve(types);
    adviseLargePages(types_.data(), types_.capacity() * sizeof types_[0]);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

void Corpus::clear() { *this = Corpus{}; }

std::vector<std::u16string> Corpus::toStrings() const {
  std::vector<std::u16string> out;
  out.reserve(tokens_.size());
  for (std::uint32_t type : tokens_) out.push_back(types_[type]);
  return out;
}

Corpus Corpus::prefix(std::size_t tokens) const {
  Corpus part;
  for (std::size_t i = 0; i < std::min(tokens, size()); ++i) part.append((*this)[i]);
  return part;
}

std::vector<NeuronId>& Corpus::wordIdCache(std::uint64_t modelGeneration) const {
  if (wordIdsGeneration_ != modelGeneration || wordIds_.size() != types_.size()) {
    wordIds_.assign(types_.size(), kNoNeuron);
    wordIdsGeneration_ = modelGeneration;
  }
  return wordIds_;
}

}  // namespace corvane
