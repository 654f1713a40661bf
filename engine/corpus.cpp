#include "engine/corpus.h"

#include <algorithm>

#include "engine/text_encoding.h"

namespace corvane {

void Corpus::append(std::u16string_view token) { appendWtf8(utf16ToWtf8(token)); }

void Corpus::appendWtf8(std::string_view token) { appendWtf8(std::span(&token, 1)); }

void Corpus::appendWtf8(std::span<const std::string_view> tokens) {
  const std::size_t first = tokens_.size();
  tokens_.resize(first + tokens.size());
  internWtf8(tokens, std::span(tokens_).subspan(first));
}

void Corpus::internWtf8(std::span<const std::string_view> forms, std::span<std::uint32_t> ids) {
  typeIndex_.internAll(forms, ids);
  // New types are numbered in the order they come.
  for (std::size_t k = 0; k < forms.size(); ++k)
    if (ids[k] == types_.size()) types_.push_back(wtf8ToUtf16(forms[k]));
}

// Its types in its order are its new types in the order they first come.
void Corpus::append(const Corpus& rest) {
  std::vector<std::string_view> forms(rest.types_.size());
  for (std::uint32_t type = 0; type < forms.size(); ++type) forms[type] = rest.typeIndex_.token(type);
  std::vector<std::uint32_t> ids(forms.size());
  internWtf8(forms, ids);
  tokens_.reserve(tokens_.size() + rest.tokens_.size());
  for (const std::uint32_t type : rest.tokens_) tokens_.push_back(ids[type]);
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
