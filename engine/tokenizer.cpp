#include "engine/tokenizer.h"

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

void appendWtf8Tokens(Corpus& corpus, std::string_view text, bool lowerCase) {
  if (!lowerCase) {
    forEachToken(text, [&](std::string_view token) { corpus.appendWtf8(token); });
    return;
  }
  std::string lowered;
  forEachToken(text, [&](std::string_view token) {
    lowered.clear();
    appendLowerCaseWtf8(token, lowered);
    corpus.appendWtf8(lowered);
  });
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
