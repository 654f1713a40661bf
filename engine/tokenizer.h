// Tokenizer and batching: the two pure steps between a loaded text and
// training.
//
// A token is a word or exactly one of nine delimiter characters (space , . -
// ! ? ; ' "). The tokens of a text concatenate back to the text. Tokens are
// UTF-16 code units; nothing changes case here.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/corpus.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace corvane {

bool isDelimiter(char16_t unit);

namespace detail {

// Bit k set where bytes[k] is a delimiter, for the 64 bytes from `bytes`.
// SSE2 compares 16 bytes with each delimiter at once; reading tests every
// byte of the corpus here, a byte-by-byte switch was a sixth of its time.
inline std::uint64_t delimiterMask64(const char* bytes) {
#ifdef __SSE2__
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    __m128i hits = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '));
    for (const char delimiter : {',', '.', '-', '!', '?', ';', '\'', '"'})
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(delimiter)));
    mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << (16 * part);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= std::uint64_t{isDelimiter(static_cast<unsigned char>(bytes[k]))} << k;
  return mask;
#endif
}

}  // namespace detail

// Calls `onDelimiter(i)` for the place of every delimiter of `text` in
// order: UTF-16 units, or WTF-8 bytes (text_encoding.h), where every
// delimiter is one ASCII byte and no byte of another character is one.
template <typename Char, typename OnDelimiter>
void forEachDelimiter(std::basic_string_view<Char> text, OnDelimiter&& onDelimiter) {
  using Unsigned = std::make_unsigned_t<Char>;
  std::size_t i = 0;
  if constexpr (sizeof(Char) == 1) {
    for (; text.size() - i >= 64; i += 64)
      for (std::uint64_t mask = detail::delimiterMask64(text.data() + i); mask != 0; mask &= mask - 1)
        onDelimiter(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
  for (; i < text.size(); ++i)
    if (isDelimiter(static_cast<Unsigned>(text[i]))) onDelimiter(i);
}

// Calls `emit(view)` for every token of `text` in order.
template <typename Char, typename Emit>
void forEachToken(std::basic_string_view<Char> text, Emit&& emit) {
  std::size_t wordStart = 0;
  forEachDelimiter(text, [&](std::size_t delimiter) {
    if (delimiter > wordStart) emit(std::basic_string_view<Char>(text.data() + wordStart, delimiter - wordStart));
    emit(std::basic_string_view<Char>(text.data() + delimiter, 1));
    wordStart = delimiter + 1;
  });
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
