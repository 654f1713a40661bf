// Unicode conversions between UTF-8 bytes, UTF-16 code units (the engine's
// text) and code points. Anything that cannot be converted becomes U+FFFD:
// an invalid UTF-8 byte, an unpaired surrogate, a value past U+10FFFF.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Calls `emit(char16_t)` once or twice: the UTF-16 form of `point`.
template <typename Emit>
void emitUtf16(char32_t point, Emit&& emit) {
  if (point > 0x10FFFF || isSurrogate(point)) {
    emit(static_cast<char16_t>(kReplacementCharacter));
  } else if (point >= 0x10000) {
    emit(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
    emit(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
  } else {
    emit(static_cast<char16_t>(point));
  }
}

// Calls `emit(char32_t)` for each code point of `text`. An unpaired
// surrogate gives U+FFFD, or its own value when `keepLoneSurrogates`.
template <typename Emit>
void forEachCodePoint(std::u16string_view text, Emit&& emit, bool keepLoneSurrogates = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    const bool paired = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                        text[i + 1] <= 0xDFFF;
    if (paired) {
      emit(0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else {
      emit(isSurrogate(unit) && !keepLoneSurrogates ? kReplacementCharacter : unit);
    }
  }
}

// Appends the UTF-8 form of `point` (any value up to U+10FFFF; a surrogate
// gets the three bytes its value would have).
void appendUtf8(char32_t point, std::string& bytes);

// Length of the valid UTF-8 sequence starting at `i`, or 0 if there is none.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i);

bool isValidUtf8(std::string_view bytes);

// Calls `emit(char32_t)` for each code point of `bytes`; each byte that does
// not start a valid sequence gives one U+FFFD.
template <typename Emit>
void forEachUtf8CodePoint(std::string_view bytes, Emit&& emit) {
  auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[k])); };
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) {
      emit(kReplacementCharacter);
      ++i;
      continue;
    }
    char32_t point = length == 1 ? byte(i) : byte(i) & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (byte(i + k) & 0x3F);
    emit(point);
    i += length;
  }
}

std::u16string utf8ToUtf16(std::string_view bytes);
std::string utf16ToUtf8(std::u16string_view text);

// WTF-8: UTF-8 in which an unpaired surrogate keeps its own three bytes, so
// that any UTF-16 text, well-formed or not, has one byte form and back. It
// is the corpus's text and token form: for valid UTF-8 input it is the
// input itself, and the nine delimiters stay single ASCII bytes.
std::string utf16ToWtf8(std::u16string_view text);
// The units of WTF-8 `bytes` (as utf16ToWtf8 or a validated UTF-8 text
// gives them; other bytes are not checked).
std::u16string wtf8ToUtf16(std::string_view bytes);
// How many UTF-16 units WTF-8 `bytes` stand for.
std::size_t utf16Length(std::string_view bytes);
// The units one byte of WTF-8 adds to that count: one for a lead byte, two
// for the lead of a four-byte sequence, none for a continuation byte.
inline std::size_t utf16Units(unsigned char byte) {
  return static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
}

// The C library's wide lower-case mapping of a UTF-8 locale for one UTF-16
// unit, whatever the process locale is (É becomes é). Units whose lower case
// lies outside the basic plane stay as they are.
char16_t lowerCaseUnit(char16_t unit);
void lowerCaseInPlace(std::u16string& text);
// Appends `bytes` (WTF-8) lower-cased unit by unit as lowerCaseInPlace
// would lower their UTF-16 form; the byte length may change (U+0130 becomes
// "i"). Surrogates, and so characters beyond the basic plane, stay as they are.
void appendLowerCaseWtf8(std::string_view bytes, std::string& lowered);

// Whether `unit` is a letter or a digit in a UTF-8 locale. Surrogates count
// as letters: most characters beyond the basic plane are.
bool isLetterOrDigit(char16_t unit);

}  // namespace corvane
