// Tokenizer and batching: the two pure steps between a loaded text and
// training.
//
// A token is a word or exactly one of nine delimiter characters (space , . -
// ! ? ; ' "). The tokens of a text concatenate back to the text. Tokens are
// UTF-16 code units; nothing changes case here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/corpus.h"

namespace corvane {

bool isDelimiter(char16_t unit);

// Calls `emit(view)` for every token of `text` in order: UTF-16 units, or
// WTF-8 bytes (text_encoding.h), where every delimiter is one ASCII byte and
// no byte of another character is one.
template <typename Char, typename Emit>
void forEachToken(std::basic_string_view<Char> text, Emit&& emit) {
  using Unsigned = std::make_unsigned_t<Char>;
  std::size_t wordStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDelimiter(static_cast<Unsigned>(text[i]))) continue;
    if (i > wordStart) emit(text.substr(wordStart, i - wordStart));
    emit(text.substr(i, 1));
    wordStart = i + 1;
  }
  if (wordStart < text.size()) emit(text.substr(wordStart));
}

std::vector<std::u16string> tokenize(std::u16string_view text);

// Tokenizes straight into the compact corpus form.
Corpus tokenizeToCorpus(std::u16string_view text);

// Appends the tokens of WTF-8 `text` to `corpus`, lower-casing the text
// first when `lowerCase` is set (appendLowerCaseWtf8, which turns no
// character into a delimiter or out of one). No token spans the end of
// `text`, so a long text may come in pieces cut after a delimiter.
void appendWtf8Tokens(Corpus& corpus, std::string_view text, bool lowerCase);

// A stretch of corpus token indices, `end` exclusive.
struct TrainingBatch {
  std::int32_t begin = 0;
  std::int32_t end = 0;
  friend bool operator==(const TrainingBatch&, const TrainingBatch&) = default;
};

inline constexpr std::int32_t kBatchStride = 10000;

// Batches of 10001 tokens starting every 10000 tokens, so that neighbouring
// batches share one token and the pair across the boundary is trained.
std::vector<TrainingBatch> splitIntoBatches(std::int32_t tokenCount);

}  // namespace corvane
