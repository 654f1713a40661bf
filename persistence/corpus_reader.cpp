#include "persistence/corpus_reader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <sys/stat.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "persistence/file_io.h"

namespace corvane {

namespace {

enum class Encoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Latin1 };

struct Detected {
  Encoding encoding;
  std::size_t bomLength;
};

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

Detected detectEncoding(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) return {Encoding::Utf32LE, 4};
  if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) return {Encoding::Utf32BE, 4};
  if (startsWith(bytes, "\xEF\xBB\xBF"sv)) return {Encoding::Utf8, 3};
  if (startsWith(bytes, "\xFF\xFE"sv)) return {Encoding::Utf16LE, 2};
  if (startsWith(bytes, "\xFE\xFF"sv)) return {Encoding::Utf16BE, 2};
  return {isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Latin1, 0};
}

template <typename Emit>
void decodeUtf8(std::string_view bytes, Emit& emit) {
  forEachUtf8CodePoint(bytes, [&](char32_t point) { emitUtf16(point, emit); });
}

template <typename Emit>
void decodeWide(std::string_view bytes, std::size_t width, bool littleEndian, Emit& emit) {
  std::size_t whole = bytes.size() - bytes.size() % width;
  for (std::size_t i = 0; i < whole; i += width) {
    char32_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
      auto b = static_cast<char32_t>(static_cast<unsigned char>(bytes[i + (littleEndian ? width - 1 - k : k)]));
      value = (value << 8) | b;
    }
    // UTF-16 units pass through as they are, surrogate pairs included.
    if (width == 2) emit(static_cast<char16_t>(value));
    else emitUtf16(value, emit);
  }
  if (whole != bytes.size()) emit(static_cast<char16_t>(kReplacementCharacter));
}

template <typename Emit>
void decode(std::string_view bytes, Emit&& emit) {
  Detected detected = detectEncoding(bytes);
  std::string_view body = bytes.substr(detected.bomLength);
  switch (detected.encoding) {
    case Encoding::Utf8: decodeUtf8(body, emit); break;
    case Encoding::Utf16LE: decodeWide(body, 2, true, emit); break;
    case Encoding::Utf16BE: decodeWide(body, 2, false, emit); break;
    case Encoding::Utf32LE: decodeWide(body, 4, true, emit); break;
    case Encoding::Utf32BE: decodeWide(body, 4, false, emit); break;
    case Encoding::Latin1:
      for (char c : body) emit(static_cast<char16_t>(static_cast<unsigned char>(c)));
      break;
  }
}

// Turns decoded units into lines, treating CR LF, LF and CR each as one
// line end. `onLineEnd` is called at every end, including the implicit one
// after a last line without terminator.
template <typename OnUnit, typename OnLineEnd>
void splitLines(std::string_view bytes, OnUnit&& onUnit, OnLineEnd&& onLineEnd) {
  bool afterCr = false;
  bool lineOpen = false;
  decode(bytes, [&](char16_t unit) {
    if (unit == u'\n' && afterCr) {
      afterCr = false;
      return;
    }
    afterCr = unit == u'\r';
    if (unit == u'\n' || unit == u'\r') {
      onLineEnd();
      lineOpen = false;
    } else {
      onUnit(unit);
      lineOpen = true;
    }
  });
  if (lineOpen) onLineEnd();
}

CorpusReadError tooLarge(const std::string& path, std::size_t byteLimit) {
  return CorpusReadError("cannot load '" + path + "': a corpus may hold at most " + std::to_string(byteLimit) +
                         " bytes");
}

std::string readUpTo(const std::string& path, std::size_t byteLimit) {
  const OpenedInput input = openInput(path, InputKinds::RegularFileOrPipe);
  const bool regular = S_ISREG(input.info.st_mode);
  if (regular && static_cast<std::uint64_t>(input.info.st_size) > byteLimit) throw tooLarge(path, byteLimit);
  std::string bytes;
  if (regular) bytes.reserve(static_cast<std::size_t>(input.info.st_size));
  std::array<char, 1 << 16> chunk;
  while (const std::size_t got = readSome(input.fd.get(), chunk.data(), chunk.size(), path)) {
    if (got > byteLimit - bytes.size()) throw tooLarge(path, byteLimit);
    bytes.append(chunk.data(), got);
  }
  return bytes;
}

std::string readWholeFile(const std::string& path, std::size_t byteLimit) {
  try {
    return readUpTo(path, byteLimit);
  } catch (const FileError& e) {
    throw CorpusReadError(e.what());
  }
}

bool isControl(char16_t unit) {
  const bool blank = unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f';
  return (unit < 0x20 && !blank) || unit == 0x7F;
}

bool isBlankOrControl(char16_t unit) { return unit <= 0x20 || unit == 0x7F || unit == 0xA0 || unit == 0xFEFF; }

// Text has no NUL and few other control characters; a program, a picture
// or a UTF-16 file without its byte-order mark has many.
bool looksLikeText(std::u16string_view text) {
  if (text.find(u'\0') != std::u16string_view::npos) return false;
  const auto controls = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), isControl));
  return controls * 32 <= text.size();
}

// Loading a file that is empty or not text would report success and give
// a corpus of nothing, or of garbage.
void requireText(const std::string& path, std::u16string_view text) {
  if (!looksLikeText(text))
    throw CorpusReadError("cannot load '" + path +
                          "': it is not a text file (it holds NUL or other control characters; a UTF-16 or UTF-32 "
                          "file needs its byte-order mark)");
  if (std::all_of(text.begin(), text.end(), isBlankOrControl))
    throw CorpusReadError("cannot load '" + path + "': the file holds no text");
}

}  // namespace

std::u16string decodeCorpusBytes(const std::string& bytes, const LineProgress& onLine) {
  std::size_t lineCount = 0;
  splitLines(bytes, [](char16_t) {}, [&] { ++lineCount; });

  std::u16string text;
  text.reserve(bytes.size() + lineCount);
  std::size_t linesDone = 0;
  splitLines(bytes, [&](char16_t unit) { text.push_back(unit); },
             [&] {
               text.push_back(u'\n');
               if (onLine) onLine(++linesDone, lineCount);
             });
  return text;
}

std::u16string readCorpusText(const std::string& path, const LineProgress& onLine, std::size_t byteLimit) {
  return decodeCorpusBytes(readWholeFile(path, byteLimit), onLine);
}

void loadCorpusFile(const std::string& path, bool lowerCase, const LineProgress& onLine,
                    const std::function<void()>& onFinalizing) {
  std::u16string text = readCorpusText(path, onLine);
  requireText(path, text);
  if (onFinalizing) onFinalizing();
  if (lowerCase) lowerCaseInPlace(text);
  Corpus corpus = tokenizeToCorpus(text);
  text = {};
  memory.corpus = std::move(corpus);
  refreshStatistics();
}

}  // namespace corvane
