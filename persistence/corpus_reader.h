// Reading a corpus file into a Corpus: encoding detection, line splitting
// and joining, the checks that it is text, the optional lower-casing and
// tokenizing.
//
// Encoding: a byte-order mark selects UTF-8, UTF-16 (LE/BE) or UTF-32
// (LE/BE); without one the bytes are UTF-8 if they are valid UTF-8, Latin-1
// otherwise. Lines end at LF, CR LF or CR; the joined text holds every line
// followed by exactly one LF. The text is kept as WTF-8 (text_encoding.h):
// a valid UTF-8 file, the common case, is tokenized in place from its own
// bytes, with no conversion to UTF-16 and no second copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/corpus.h"
#include "engine/memory.h"
#include "engine/text_encoding.h"  // lowerCaseInPlace, which loading applies

namespace corvane {

class CorpusReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called as tokenizing goes through the text, after every piece of about a
// megabyte and at the end: (lines done, lines in the text).
using LineProgress = std::function<void(std::size_t, std::size_t)>;

// The largest corpus file: 1 GiB. Every byte decodes to at most one UTF-16
// unit and every unit to at most one token, so a corpus within the limit
// also stays within the 32-bit token positions training uses.
inline constexpr std::size_t kMaxCorpusBytes = std::size_t{1} << 30;
static_assert(kMaxCorpusBytes + 1 < std::numeric_limits<std::int32_t>::max());

enum class CorpusEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Latin1 };

// "UTF-8", "UTF-16 LE with byte-order mark", "Latin-1 (not valid UTF-8)", ...
std::string_view encodingName(CorpusEncoding encoding);

// A file's text as the reader joins it.
struct CorpusText {
  std::string text;  // WTF-8, every line followed by one LF
  CorpusEncoding encoding = CorpusEncoding::Utf8;
};

// A corpus as read from a file, with what reading found out about it.
struct ReadCorpus {
  Corpus corpus;
  CorpusEncoding encoding = CorpusEncoding::Utf8;
  std::size_t bytes = 0;  // in the file
  std::size_t lines = 0;
};

// Decodes file bytes and joins their lines.
CorpusText decodeCorpusBytes(std::string bytes);

// Reads a regular file or a pipe (standard input, process substitution); a
// FIFO without a writer reads as empty instead of waiting. Throws
// CorpusReadError when the file cannot be opened or read, is of another
// kind (a folder, a device), or holds more than `byteLimit` bytes.
// Gives the joined text in UTF-16, the engine's form, for tests and benchmarks.
std::u16string readCorpusText(const std::string& path, std::size_t byteLimit = kMaxCorpusBytes);

// Decodes, checks, optionally lower-cases and tokenizes file bytes; `path`
// names the file in messages. Text that holds nothing but blanks, or is not
// text (a NUL, or more than one control character in 32 UTF-16 units), is
// refused with CorpusReadError.
ReadCorpus corpusFromBytes(std::string bytes, const std::string& path, bool lowerCase,
                           const LineProgress& onLine = {});

// Reads as readCorpusText does, then corpusFromBytes.
ReadCorpus readCorpusFile(const std::string& path, bool lowerCase, const LineProgress& onLine = {});

// Reads the file as readCorpusFile does and installs it as `target`'s
// corpus (replacing the previous one).
// `onFinalizing` runs once the file has been read and tokenized, before the
// corpus replaces the loaded one. On CorpusReadError nothing has changed:
// the previous corpus stays loaded.
void loadCorpusFile(Memory& target, const std::string& path, bool lowerCase, const LineProgress& onLine = {},
                    const std::function<void()>& onFinalizing = {});

}  // namespace corvane
