#include "persistence/corpus_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/large_pages.h"
#include "engine/memory.h"
#include "engine/statistics.h"
#include "engine/text_encoding.h"
#include "engine/tokenizer.h"
#include "persistence/file_io.h"

namespace corvane {

namespace {

struct Detected {
  CorpusEncoding encoding;
  std::size_t bomLength;
};

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

Detected detectEncoding(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) return {CorpusEncoding::Utf32LE, 4};
  if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) return {CorpusEncoding::Utf32BE, 4};
  if (startsWith(bytes, "\xEF\xBB\xBF"sv)) return {CorpusEncoding::Utf8WithMark, 3};
  if (startsWith(bytes, "\xFF\xFE"sv)) return {CorpusEncoding::Utf16LE, 2};
  if (startsWith(bytes, "\xFE\xFF"sv)) return {CorpusEncoding::Utf16BE, 2};
  return {isValidUtf8(bytes) ? CorpusEncoding::Utf8 : CorpusEncoding::Latin1, 0};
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
void decode(std::string_view body, CorpusEncoding encoding, Emit&& emit) {
  switch (encoding) {
    case CorpusEncoding::Utf8:
    case CorpusEncoding::Utf8WithMark: decodeUtf8(body, emit); break;
    case CorpusEncoding::Utf16LE: decodeWide(body, 2, true, emit); break;
    case CorpusEncoding::Utf16BE: decodeWide(body, 2, false, emit); break;
    case CorpusEncoding::Utf32LE: decodeWide(body, 4, true, emit); break;
    case CorpusEncoding::Utf32BE: decodeWide(body, 4, false, emit); break;
    case CorpusEncoding::Latin1:
      for (char c : body) emit(static_cast<char16_t>(static_cast<unsigned char>(c)));
      break;
  }
}

// Turns decoded units into lines, treating CR LF, LF and CR each as one
// line end. `onLineEnd` is called at every end, including the implicit one
// after a last line without terminator.
template <typename OnUnit, typename OnLineEnd>
void splitLines(std::string_view body, CorpusEncoding encoding, OnUnit&& onUnit, OnLineEnd&& onLineEnd) {
  bool afterCr = false;
  bool lineOpen = false;
  decode(body, encoding, [&](char16_t unit) {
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

// Writes UTF-16 units as WTF-8: a surrogate pair as its code point, any
// other unit as its own value.
class Wtf8Writer {
 public:
  explicit Wtf8Writer(std::string& out) : out_(out) {}
  void put(char16_t unit) {
    if (pendingHigh_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
      appendUtf8(0x10000 + ((char32_t{pendingHigh_} - 0xD800) << 10) + (unit - 0xDC00), out_);
      pendingHigh_ = 0;
      return;
    }
    flush();
    if (unit >= 0xD800 && unit <= 0xDBFF) pendingHigh_ = unit;
    else appendUtf8(unit, out_);
  }
  void flush() {
    if (pendingHigh_ != 0) appendUtf8(pendingHigh_, out_);
    pendingHigh_ = 0;
  }

 private:
  std::string& out_;
  char16_t pendingHigh_ = 0;
};

// The joined text of a file in any encoding, unit by unit.
std::string transcodeToWtf8(std::string_view body, CorpusEncoding encoding) {
  std::string text;
  text.reserve(body.size() + 1);
  Wtf8Writer writer(text);
  splitLines(body, encoding, [&](char16_t unit) { writer.put(unit); },
             [&] {
               writer.flush();
               text.push_back('\n');
             });
  return text;
}

// Valid UTF-8 is its own WTF-8: only the line ends change, in place.
void joinUtf8LinesInPlace(std::string& bytes) {
  if (std::memchr(bytes.data(), '\r', bytes.size()) != nullptr) {
    std::size_t kept = 0;
    bool afterCr = false;
    for (const char byte : bytes) {
      if (!(byte == '\n' && afterCr)) bytes[kept++] = byte == '\r' ? '\n' : byte;
      afterCr = byte == '\r';
    }
    bytes.resize(kept);
  }
  if (!bytes.empty() && bytes.back() != '\n') bytes.push_back('\n');
}

// Below U+0020 and not one of \t \n \v \f (9 to 12), or U+007F.
bool isControl(unsigned char byte) {
  const bool blank = static_cast<unsigned char>(byte - '\t') < 4;
  return (byte < 0x20 && !blank) || byte == 0x7F;
}

// What the checks for text and the progress need, in one pass. Every
// control character is one ASCII byte in WTF-8.
struct TextCensus {
  std::size_t units = 0;
  std::size_t controls = 0;
  std::size_t lines = 0;
  bool nul = false;
};

void countBytes(std::string_view text, TextCensus& census, std::size_t& nuls) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    census.units += utf16Units(byte);
    census.controls += isControl(byte);
    census.lines += byte == '\n';
    nuls += byte == 0;
  }
}

#ifdef __SSE2__
// countBytes sixteen bytes at a time, each figure counted in byte lanes
// that are summed before they can wrap (the compiler's own vector code
// widened every count to 64 bits and took four times as long).
void countBytesInBlocks(std::string_view& text, TextCensus& census, std::size_t& nuls) {
  const auto bytes = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
  const auto sum = [](__m128i lanes) {
    const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  std::size_t i = 0;
  while (text.size() - i >= 16) {
    __m128i continuations = _mm_setzero_si128(), fourByteLeads = continuations, controls = continuations,
            lineFeeds = continuations, zeros = continuations;
    std::size_t blocks = 0;
    for (; blocks < 255 && text.size() - i >= 16; ++blocks, i += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      // Signed compares: 0x80 to 0xBF are -128 to -65, 0xF0 to 0xFF are -16 to -1.
      continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(b, bytes(-64)));
      fourByteLeads = _mm_sub_epi8(fourByteLeads, _mm_and_si128(_mm_cmpgt_epi8(b, bytes(-17)), _mm_cmplt_epi8(b, bytes(0))));
      const __m128i belowSpace = _mm_and_si128(_mm_cmpgt_epi8(b, bytes(-1)), _mm_cmplt_epi8(b, bytes(0x20)));
      const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(b, bytes('\t' - 1)), _mm_cmplt_epi8(b, bytes('\f' + 1)));
      controls = _mm_sub_epi8(controls, _mm_or_si128(_mm_andnot_si128(blank, belowSpace), _mm_cmpeq_epi8(b, bytes(0x7F))));
      lineFeeds = _mm_sub_epi8(lineFeeds, _mm_cmpeq_epi8(b, bytes('\n')));
      zeros = _mm_sub_epi8(zeros, _mm_cmpeq_epi8(b, bytes(0)));
    }
    census.units += 16 * blocks - sum(continuations) + sum(fourByteLeads);
    census.controls += sum(controls);
    census.lines += sum(lineFeeds);
    nuls += sum(zeros);
  }
  text.remove_prefix(i);
}
#endif

// One pass: a corpus larger than the cache is read from memory once rather
// than once per figure.
TextCensus takeCensus(std::string_view text) {
  TextCensus census;
  std::size_t nuls = 0;
#ifdef __SSE2__
  countBytesInBlocks(text, census, nuls);
#endif
  countBytes(text, census, nuls);
  census.nul = nuls != 0;
  return census;
}

// Whether any character is more than a blank or a control: the no-break
// space U+00A0 and the byte-order mark U+FEFF count as blanks.
bool holdsText(std::string_view text) {
  using namespace std::string_view_literals;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte > 0x20 && byte != 0x7F) return true;
      ++i;
    } else if (startsWith(text.substr(i), "\xC2\xA0"sv)) {
      i += 2;
    } else if (startsWith(text.substr(i), "\xEF\xBB\xBF"sv)) {
      i += 3;
    } else {
      return true;
    }
  }
  return false;
}

// Loading a file that is empty or not text would report success and give
// a corpus of nothing, or of garbage. Text has no NUL and few other control
// characters; a program, a picture or a UTF-16 file without its byte-order
// mark has many.
void requireText(const std::string& path, std::string_view text, const TextCensus& census) {
  if (census.nul || census.controls * 32 > census.units)
    throw CorpusReadError("cannot load '" + path +
                          "': it is not a text file (it holds NUL or other control characters; a UTF-16 or UTF-32 "
                          "file needs its byte-order mark)");
  if (!holdsText(text)) throw CorpusReadError("cannot load '" + path + "': the file holds no text");
}

// Where the piece of `text` that starts at its beginning ends: just after
// the first delimiter past `length` bytes, or at the end.
std::size_t pieceEnd(std::string_view text, std::size_t length) {
  for (std::size_t i = length; i < text.size(); ++i)
    if (isDelimiter(static_cast<unsigned char>(text[i]))) return i + 1;
  return text.size();
}

// How many distinct tokens the whole text will hold, from those its first
// `bytesRead` bytes gave: they grow about as the length to the power 0.8
// (Heaps' law; 0.78 in an 80 MB corpus of dictionaries, 0.76 to 0.95 in
// prose). Never more than the tokens the text can hold.
std::size_t estimatedTypes(std::size_t typesSoFar, std::size_t bytesRead, std::size_t bytesInAll,
                           std::size_t tokensAtMost) {
  constexpr double kGrowth = 0.8;
  const double scale = std::pow(static_cast<double>(bytesInAll) / static_cast<double>(bytesRead), kGrowth);
  return static_cast<std::size_t>(std::min(static_cast<double>(typesSoFar) * scale, static_cast<double>(tokensAtMost)));
}

// Tokenizes in pieces of about a megabyte, so that progress can be shown.
// The types of the first piece size the type index for the whole text.
void tokenizeInPieces(std::string_view text, const TextCensus& census, bool lowerCase, const LineProgress& onLine,
                      Corpus& corpus) {
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  const std::size_t bytesInAll = text.size();
  std::size_t linesDone = 0;
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, pieceEnd(text, kPieceBytes));
    appendWtf8Tokens(corpus, piece, lowerCase);
    if (text.size() == bytesInAll && piece.size() < bytesInAll)
      corpus.reserveTypes(estimatedTypes(corpus.types().size(), piece.size(), bytesInAll, census.units));
    if (onLine) {
      linesDone += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
      onLine(linesDone, census.lines);
    }
    text.remove_prefix(piece.size());
  }
}

CorpusReadError tooLarge(const std::string& path, std::size_t byteLimit) {
  return CorpusReadError("cannot load '" + path + "': a corpus may hold at most " + std::to_string(byteLimit) +
                         " bytes");
}

std::string readUpTo(const std::string& path, std::size_t byteLimit) {
  const OpenedInput input = openInput(path, InputKinds::RegularFileOrPipe);
  const bool regular = input.info.kind == FileKind::RegularFile;
  if (regular && static_cast<std::uint64_t>(input.info.size) > byteLimit) throw tooLarge(path, byteLimit);
  std::string bytes;
  // One byte more for the line feed that joining may add after the last line.
  if (regular) {
    bytes.reserve(static_cast<std::size_t>(input.info.size) + 1);
    // A large text on 4 KiB pages costs a page fault every 4 KiB as it fills.
    adviseLargePages(bytes.data(), bytes.capacity());
  }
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

}  // namespace

std::string_view encodingName(CorpusEncoding encoding) {
  switch (encoding) {
    case CorpusEncoding::Utf8: return "UTF-8";
    case CorpusEncoding::Utf8WithMark: return "UTF-8 with byte-order mark";
    case CorpusEncoding::Utf16LE: return "UTF-16 LE with byte-order mark";
    case CorpusEncoding::Utf16BE: return "UTF-16 BE with byte-order mark";
    case CorpusEncoding::Utf32LE: return "UTF-32 LE with byte-order mark";
    case CorpusEncoding::Utf32BE: return "UTF-32 BE with byte-order mark";
    case CorpusEncoding::Latin1: return "Latin-1 (not valid UTF-8)";
  }
  return "unknown";
}

CorpusText decodeCorpusBytes(std::string bytes) {
  const Detected detected = detectEncoding(bytes);
  const std::string_view body = std::string_view(bytes).substr(detected.bomLength);
  const bool validUtf8 = detected.encoding == CorpusEncoding::Utf8 ||
                         (detected.encoding == CorpusEncoding::Utf8WithMark && isValidUtf8(body));
  if (!validUtf8) return {transcodeToWtf8(body, detected.encoding), detected.encoding};
  bytes.erase(0, detected.bomLength);
  joinUtf8LinesInPlace(bytes);
  return {std::move(bytes), detected.encoding};
}

std::u16string readCorpusText(const std::string& path, std::size_t byteLimit) {
  return wtf8ToUtf16(decodeCorpusBytes(readWholeFile(path, byteLimit)).text);
}

ReadCorpus corpusFromBytes(std::string bytes, const std::string& path, bool lowerCase, const LineProgress& onLine) {
  ReadCorpus read;
  read.bytes = bytes.size();
  CorpusText decoded = decodeCorpusBytes(std::move(bytes));
  const TextCensus census = takeCensus(decoded.text);
  requireText(path, decoded.text, census);
  read.encoding = decoded.encoding;
  read.lines = census.lines;
  read.corpus.reserve(census.units);  // every unit gives at most one token
  tokenizeInPieces(decoded.text, census, lowerCase, onLine, read.corpus);
  return read;
}

ReadCorpus readCorpusFile(const std::string& path, bool lowerCase, const LineProgress& onLine) {
  return corpusFromBytes(readWholeFile(path, kMaxCorpusBytes), path, lowerCase, onLine);
}

void loadCorpusFile(Memory& target, const std::string& path, bool lowerCase, const LineProgress& onLine,
                    const std::function<void()>& onFinalizing) {
  ReadCorpus read = readCorpusFile(path, lowerCase, onLine);
  if (onFinalizing) onFinalizing();
  target.replaceCorpus(std::move(read.corpus));
}

}  // namespace corvane
