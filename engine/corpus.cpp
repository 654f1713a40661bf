#include "engine/corpus.h"

#include <algorithm>

#include "engine/text_encoding.h"

namespace corvane {

void Corpus::append(std::u16string_view token) { appendWtf8(utf16ToWtf8(token)); }

void Corpus::appendWtf8(std::string_view token) { appendWtf8(std::span(&token, 1)); }

void Corpus::appendWtf8(std::span<const std::string_view> tokens) {
  const std::size_t first = tokens_.size();
  tokens_.resize(first + tokens.size());
  typeIndex_.internAll(tokens, std::span(tokens_).subspan(first));
  // New types are numbered in the order they come.
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens_[first + k] == types_.size()) types_.push_back(wtf8ToUtf16(tokens[k]));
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

std::vector<NeuronId>& Corpus::wordIdCache(std::uint64_t modelGeneration) {
  if (wordIdsGeneration_ != modelGeneration || wordIds_.size() != types_.size()) {
    wordIds_.assign(types_.size(), kNoNeuron);
    wordIdsGeneration_ = modelGeneration;
  }
  return wordIds_;
}

}  // namespace corvane
