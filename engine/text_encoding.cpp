/*
 * Converts text between UTF-8, its surrogate-keeping variant WTF-8 and UTF-16, and answers case
 * and letter questions from one table built at first use. The strict path checks each sequence and
 * puts a replacement character where a byte fails. The WTF-8 path trusts its input's form and
 * checks only that a sequence ends within the bytes, so text from outside must pass validation
 * first. Both directions share one encoder, and lower-casing WTF-8 decodes, maps and encodes again
 * without building UTF-16.
 */
#include "engine/text_encoding.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>

namespace corvane {

namespace {

// The lower case and the letter-or-digit class of every UTF-16 unit, from
// tables fixed once (unit_tables.inc), so that neither the platform nor the
// process locale plays a part.
struct UnitRun {
  char16_t first;
  char16_t last;
  int offset;
};
#include "engine/unit_tables.inc"

struct UnitTables {
  std::array<char16_t, 0x10000> lower;
  std::bitset<0x10000> letterOrDigit;
};

// The static local is built once, even when several threads call first. The tables take well over
// 100 KB, so they are built on the heap and not on the stack.
const UnitTables& unitTables() {
  static const auto tables = [] {
    auto built = std::make_unique<UnitTables>();
    for (std::size_t unit = 0; unit < built->lower.size(); ++unit) built->lower[unit] = static_cast<char16_t>(unit);
    // Runs overwrite the identity mapping set above, so units outside every run map to themselves.
    // The counter is wider than char16_t, since a 16-bit one would wrap and loop forever on a run
    // ending at 0xFFFF.
    for (const UnitRun& run : kLowerCaseRuns)
      for (std::size_t unit = run.first; unit <= run.last; ++unit)
        built->lower[unit] = static_cast<char16_t>(static_cast<int>(unit) + run.offset);
    for (const UnitRun& run : kLetterOrDigitRuns)
      for (std::size_t unit = run.first; unit <= run.last; ++unit) built->letterOrDigit[unit] = true;
    // Surrogates count as letters, so that a character beyond the basic
    // plane stays inside its word; lower-casing leaves them as they are.
    for (std::size_t unit = 0xD800; unit <= 0xDFFF; ++unit) built->letterOrDigit[unit] = true;
    return built;
  }();
  return *tables;
}

}  // namespace

char16_t lowerCaseUnit(char16_t unit) { return unitTables().lower[unit]; }

// Each unit maps to exactly one unit, so the length stays the same and no storage moves.
void lowerCaseInPlace(std::u16string& text) {
  const auto& lower = unitTables().lower;
  for (char16_t& unit : text) unit = lower[unit];
}

bool isLetterOrDigit(char16_t unit) { return unitTables().letterOrDigit[unit]; }

// Needs i < bytes.size(), as the lead byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  // Continuation bytes (0x80 to 0xBF) can't lead, and 0xC0 and 0xC1 could only start overlong
  // forms of ASCII, so all of these give 0.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // The end is checked before any later byte is read, so a sequence cut off by the end of the text
  // gives 0.
  if (length == 0 || lead > 0xF4 || i + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(i + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

bool isValidUtf8(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the bulk of most corpora, are passed eight bytes at a time.
    std::uint64_t eight = kHighBits;
    // With fewer than eight bytes left, the high bits stay set and the test below fails, so the
    // tail goes one sequence at a time. memcpy allows a read from any alignment.
    if (bytes.size() - i >= sizeof eight) std::memcpy(&eight, bytes.data() + i, sizeof eight);
    if ((eight & kHighBits) == 0) {
      i += sizeof eight;
      continue;
    }
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u16string utf8ToUtf16(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // Decoding resumes one byte after a bad one: 61 FF 62 becomes a, U+FFFD, b.
  forEachUtf8CodePoint(bytes, [&](char32_t point) { emitUtf16(point, [&](char16_t unit) { text.push_back(unit); }); });
  return text;
}

void appendUtf8(char32_t point, std::string& bytes) {
  auto put = [&](char32_t value) { bytes.push_back(static_cast<char>(value)); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | (point >> 6));
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    // U+20AC, for example, splits into 2, 02 and 2C, giving E2 82 AC. Surrogates take this branch
    // too, which the WTF-8 form depends on.
    put(0xE0 | (point >> 12));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | (point >> 18));
    put(0x80 | ((point >> 12) & 0x3F));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  }
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  forEachCodePoint(text, [&](char32_t point) { appendUtf8(point, bytes); });
  return bytes;
}

std::string utf16ToWtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  // The last argument keeps lone surrogates: D83D alone gives ED A0 BD here, but EF BF BD in
  // utf16ToUtf8().
  forEachCodePoint(text, [&](char32_t point) { appendUtf8(point, bytes); }, true);
  return bytes;
}

namespace {

// The length of the sequence a lead byte starts, cut short at the end of
// `bytes`: WTF-8 that passed validation needs no more checks than that.
std::size_t wtf8SequenceLength(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  // A stray continuation byte counts as length 1. The result is therefore never 0 for i inside the
  // text, and loops that step by it always end.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::min(length, bytes.size() - i);
}

char32_t wtf8Point(std::string_view bytes, std::size_t i, std::size_t length) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. `length` must come from wtf8SequenceLength() so that the reads below stay inside the
  // text.
  char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
  return point;
}

}  // namespace

std::u16string wtf8ToUtf16(std::string_view bytes) {
  // No sequence gives more units than it has bytes.
  std::u16string text(bytes.size(), u'\0');
  std::size_t units = 0;
  const auto put = [&](char16_t unit) { text[units++] = unit; };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      put(lead);
      ++i;
      continue;
    }
    const std::size_t length = wtf8SequenceLength(bytes, i);
    const char32_t point = wtf8Point(bytes, i, length);
    // emitUtf16() would replace a surrogate with U+FFFD, so only points that need a pair go
    // through it.
    if (point >= 0x10000) emitUtf16(point, put);
    else put(static_cast<char16_t>(point));  // a lone surrogate too
    i += length;
  }
  text.resize(units);
  return text;
}

std::size_t utf16Length(std::string_view bytes) {
  std::size_t units = 0;
  // Counts without decoding: F0 9F 98 80 adds 2, 0, 0 and 0, matching the pair wtf8ToUtf16()
  // writes.
  for (const char c : bytes) units += utf16Units(static_cast<unsigned char>(c));
  return units;
}

// Adds to what `lowered` already holds. `bytes` must not view `lowered` itself, because growing it
// can move the storage being read.
void appendLowerCaseWtf8(std::string_view bytes, std::string& lowered) {
  const auto& lower = unitTables().lower;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      // Pushing a single byte relies on the table mapping ASCII units to ASCII units.
      lowered.push_back(static_cast<char>(lower[lead]));
      ++i;
      continue;
    }
    const std::size_t length = wtf8SequenceLength(bytes, i);
    const char32_t point = wtf8Point(bytes, i, length);
    // The test also keeps the index inside the table, which covers 0x10000 units; larger points
    // are copied byte for byte.
    if (point < 0x10000) appendUtf8(lower[point], lowered);
    else lowered.append(bytes.substr(i, length));
    i += length;
  }
}

}  // namespace corvane
