#include "engine/tokenizer.h"

#include <array>

#include "engine/text_encoding.h"

namespace corvane {

bool isDelimiter(char16_t unit) {
  switch (unit) {
    case u' ': case u',': case u'.': case u'-': case u'!':
    case u'?': case u';': case u'\'': case u'"':
      return true;
    default:
      return false;
  }
}

std::vector<std::u16string> tokenize(std::u16string_view text) {
  std::vector<std::u16string> tokens;
  forEachToken(text, [&](std::u16string_view token) { tokens.emplace_back(token); });
  return tokens;
}

Corpus tokenizeToCorpus(std::u16string_view text) {
  Corpus corpus;
  forEachToken(text, [&](std::u16string_view token) { corpus.append(token); });
  return corpus;
}

namespace {

// Hands the tokens over a batch at a time, which lets the corpus overlap
// their look-ups. The word before a delimiter is written whether or not it
// is empty and kept only if it is not: in a text of words and runs of
// spaces a branch on it would be mispredicted often.
void appendTokensInBatches(Corpus& corpus, std::string_view text) {
  constexpr std::size_t kBatch = 256;
  std::array<std::string_view, kBatch + 1> batch;  // a delimiter's two tokens fit past kBatch - 1
  std::size_t held = 0;
  std::size_t wordStart = 0;
  forEachDelimiter(text, [&](std::size_t delimiter) {
    batch[held] = std::string_view(text.data() + wordStart, delimiter - wordStart);
    held += delimiter > wordStart;
    batch[held++] = std::string_view(text.data() + delimiter, 1);
    wordStart = delimiter + 1;
    if (held < kBatch) return;
    corpus.appendWtf8(std::span(batch.data(), held));
    held = 0;
  });
  if (wordStart < text.size()) batch[held++] = text.substr(wordStart);
  corpus.appendWtf8(std::span(batch.data(), held));
}

}  // namespace

void appendWtf8Tokens(Corpus& corpus, std::string_view text, bool lowerCase) {
  if (!lowerCase) {
    appendTokensInBatches(corpus, text);
    return;
  }
  std::string lowered;
  lowered.reserve(text.size() + text.size() / 2);
  appendLowerCaseWtf8(text, lowered);
  appendTokensInBatches(corpus, lowered);
}

std::vector<TrainingBatch> splitIntoBatches(std::int32_t tokenCount) {
  std::vector<TrainingBatch> batches;
  // 64-bit so that counts near the 32-bit limit cannot overflow `i`.
  std::int64_t i = 1;
  for (; i < std::int64_t{tokenCount} - kBatchStride; i += kBatchStride)
    batches.push_back({static_cast<std::int32_t>(i - 1), static_cast<std::int32_t>(i + kBatchStride)});
  if (i < tokenCount) batches.push_back({static_cast<std::int32_t>(i - 1), tokenCount});
  return batches;
}

}  // namespace corvane
