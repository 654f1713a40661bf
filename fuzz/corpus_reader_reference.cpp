/*
 * Turns the bytes of a corpus file into tokens in separate passes, each working on the finished
 * result of the one before. The encoding is guessed from the leading mark or from UTF-8 validity,
 * and the decoders feed single UTF-16 units to joinLines, which makes every line end a line feed.
 * Only then is the text judged, lower-cased on request and cut up. An unsuitable file is reported
 * through the refusal field rather than by an exception, and its token list stays empty.
 */
#include "fuzz/corpus_reader_reference.h"

#include <algorithm>

#include "engine/text_encoding.h"

namespace corvane::reference {

namespace {

enum class Encoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Latin1 };

// substr stops at the end of the bytes, so input shorter than the prefix compares unequal.
bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::pair<Encoding, std::size_t> detectEncoding(std::string_view bytes) {
  using namespace std::string_view_literals;
  // Must come before the UTF-16 LE test, whose mark FF FE is the start of this one. The sv suffix
  // keeps the NUL bytes, at which a plain C string would end.
  if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) return {Encoding::Utf32LE, 4};
  if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) return {Encoding::Utf32BE, 4};
  if (startsWith(bytes, "\xEF\xBB\xBF"sv)) return {Encoding::Utf8, 3};
  if (startsWith(bytes, "\xFF\xFE"sv)) return {Encoding::Utf16LE, 2};
  if (startsWith(bytes, "\xFE\xFF"sv)) return {Encoding::Utf16BE, 2};
  // Without a mark, one malformed sequence anywhere makes the whole file Latin-1; an empty file
  // counts as UTF-8.
  return {isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Latin1, 0};
}

template <typename Emit>
void decodeWide(std::string_view bytes, std::size_t width, bool littleEndian, Emit& emit) {
  std::size_t whole = bytes.size() - bytes.size() % width;
  for (std::size_t i = 0; i < whole; i += width) {
    char32_t value = 0;
    // Takes the most significant byte first: for the little-endian bytes 3D D8, k = 0 reads D8 and
    // k = 1 reads 3D, giving 0xD83D.
    for (std::size_t k = 0; k < width; ++k)
      value = (value << 8) | static_cast<unsigned char>(bytes[i + (littleEndian ? width - 1 - k : k)]);
    if (width == 2) emit(static_cast<char16_t>(value));
    else emitUtf16(value, emit);
  }
  // A cut-off last unit becomes a single replacement character, however many bytes are left: 6
  // bytes at width 4 give one value and one replacement.
  if (whole != bytes.size()) emit(static_cast<char16_t>(kReplacementCharacter));
}

template <typename Emit>
void decode(std::string_view bytes, Emit&& emit) {
  const auto [encoding, bomLength] = detectEncoding(bytes);
  const std::string_view body = bytes.substr(bomLength);
  switch (encoding) {
    case Encoding::Utf8:
      forEachUtf8CodePoint(body, [&](char32_t point) { emitUtf16(point, emit); });
      break;
    case Encoding::Utf16LE: decodeWide(body, 2, true, emit); break;
    case Encoding::Utf16BE: decodeWide(body, 2, false, emit); break;
    case Encoding::Utf32LE: decodeWide(body, 4, true, emit); break;
    case Encoding::Utf32BE: decodeWide(body, 4, false, emit); break;
    case Encoding::Latin1:
      for (char c : body) emit(static_cast<char16_t>(static_cast<unsigned char>(c)));
      break;
  }
}

// For "a\r\nb" the CR ends the first line, the LF after it is dropped, and the open last line is
// closed at the end: "a\nb\n", 2 lines.
std::u16string joinLines(std::string_view bytes, std::size_t& lines) {
  std::u16string text;
  bool afterCr = false;
  bool lineOpen = false;
  auto endLine = [&] {
    text.push_back(u'\n');
    ++lines;
    lineOpen = false;
  };
  decode(bytes, [&](char16_t unit) {
    if (unit == u'\n' && afterCr) {
      // Cleared so that only one LF belongs to a CR: CR LF LF is two line ends.
      afterCr = false;
      return;
    }
    afterCr = unit == u'\r';
    if (unit == u'\n' || unit == u'\r') {
      endLine();
    } else {
      text.push_back(unit);
      lineOpen = true;
    }
  });
  if (lineOpen) endLine();
  return text;
}

bool isControl(char16_t unit) {
  // CR is not listed because joinLines has already turned each one into a line feed.
  const bool blank = unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f';
  return (unit < 0x20 && !blank) || unit == 0x7F;
}

bool isBlankOrControl(char16_t unit) { return unit <= 0x20 || unit == 0x7F || unit == 0xA0 || unit == 0xFEFF; }

std::string refusalOf(std::u16string_view text) {
  const auto controls = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), isControl));
  // Among 100 units, 3 controls pass (96) and 4 are too many (128). compareWithReference searches
  // the reader's message for these reason texts, so the wording must match on both sides.
  if (text.find(u'\0') != std::u16string_view::npos || controls * 32 > text.size()) return "it is not a text file";
  // all_of holds for an empty range, so an empty text is refused here.
  if (std::all_of(text.begin(), text.end(), isBlankOrControl)) return "the file holds no text";
  return "";
}

bool isDelimiter(char16_t unit) { return std::u16string_view(u" ,.-!?;'\"").find(unit) != std::u16string_view::npos; }

std::vector<std::u16string> tokenize(std::u16string_view text) {
  std::vector<std::u16string> tokens;
  std::size_t wordStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDelimiter(text[i])) continue;
    // Two delimiters in a row have no word between them, and no empty token is made: "a, b" gives
    // "a", ",", " ", "b".
    if (i > wordStart) tokens.emplace_back(text.substr(wordStart, i - wordStart));
    tokens.emplace_back(text.substr(i, 1));
    wordStart = i + 1;
  }
  if (wordStart < text.size()) tokens.emplace_back(text.substr(wordStart));
  return tokens;
}

}  // namespace

ReferenceCorpus readCorpusBytes(std::string_view bytes, bool lowerCase) {
  ReferenceCorpus read;
  read.text = joinLines(bytes, read.lines);
  // Text and line count are filled in even for a refused file; only the tokens depend on the
  // verdict.
  read.refusal = refusalOf(read.text);
  if (lowerCase)
    for (char16_t& unit : read.text) unit = lowerCaseUnit(unit);
  if (read.refusal.empty()) read.tokens = tokenize(read.text);
  return read;
}

}  // namespace corvane::reference
