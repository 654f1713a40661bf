// Reading a corpus file into one text: encoding detection, line splitting
// and joining, and the optional lower-casing.
//
// Encoding: a byte-order mark selects UTF-8, UTF-16 (LE/BE) or UTF-32
// (LE/BE); without one the bytes are UTF-8 if they are valid UTF-8, Latin-1
// otherwise. Lines end at LF, CR LF or CR; the joined text holds every line
// followed by exactly one LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/text_encoding.h"  // lowerCaseInPlace, which loading applies

namespace corvane {

class CorpusReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called once per line after it was appended: (lines done, lines in file).
using LineProgress = std::function<void(std::size_t, std::size_t)>;

// The largest corpus file: 1 GiB. Every byte decodes to at most one UTF-16
// unit and every unit to at most one token, so a corpus within the limit
// also stays within the 32-bit token positions training uses.
inline constexpr std::size_t kMaxCorpusBytes = std::size_t{1} << 30;
static_assert(kMaxCorpusBytes + 1 < std::numeric_limits<std::int32_t>::max());

// Reads a regular file or a pipe (standard input, process substitution); a
// FIFO without a writer reads as empty instead of waiting. Throws
// CorpusReadError when the file cannot be opened or read, is of another
// kind (a folder, a device), or holds more than `byteLimit` bytes.
std::u16string readCorpusText(const std::string& path, const LineProgress& onLine = {},
                              std::size_t byteLimit = kMaxCorpusBytes);

// Decodes file bytes and joins their lines, as readCorpusText does.
std::u16string decodeCorpusBytes(const std::string& bytes, const LineProgress& onLine = {});

// Reads, optionally lower-cases, tokenizes and installs the file as the
// Memory's corpus (replacing the previous one), then refreshes the
// statistics. `onFinalizing` runs once the file has been read, before
// lower-casing and tokenizing. A file that holds no text (nothing but
// blanks) or is not text (a NUL, or more than one control character in 32)
// is refused. On CorpusReadError nothing has changed: the previous corpus
// stays loaded.
void loadCorpusFile(const std::string& path, bool lowerCase, const LineProgress& onLine = {},
                    const std::function<void()>& onFinalizing = {});

}  // namespace corvane
