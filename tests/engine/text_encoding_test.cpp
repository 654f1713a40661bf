#include <gtest/gtest.h>

#include "engine/text_encoding.h"
#include "engine/tokenizer.h"

namespace corvane {
namespace {

using namespace std::string_literals;

TEST(TextEncodingTest, Utf8AndUtf16RoundTrip) {
  const std::pair<std::string, std::u16string> table[] = {
      {"", u""},
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"nul\0inside"s, u"nul\0inside"s},
  };
  for (const auto& [utf8, utf16] : table) {
    EXPECT_EQ(utf8ToUtf16(utf8), utf16) << utf8;
    EXPECT_EQ(utf16ToUtf8(utf16), utf8) << utf8;
  }
}

TEST(TextEncodingTest, WhatCannotBeConvertedBecomesTheReplacementCharacter) {
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");      // overlong
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");      // cut short
  EXPECT_EQ(utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");    // unpaired high surrogate
  EXPECT_EQ(utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");         // lone low surrogate
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));             // past U+10FFFF
  EXPECT_TRUE(isValidUtf8("\xF4\x8F\xBF\xBF"));
}


TEST(TextEncodingTest, Wtf8KeepsLoneSurrogatesBothWays) {
  const std::pair<std::u16string, std::string> table[] = {
      {u"", ""},
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"\U0001F600!", "\xF0\x9F\x98\x80!"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {u"x\xD800y", "x\xED\xA0\x80y"},
      {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},  // a low before a high is no pair
      {u"\xD83D", "\xED\xA0\xBD"},
  };
  for (const auto& [units, bytes] : table) {
    EXPECT_EQ(utf16ToWtf8(units), bytes);
    EXPECT_EQ(wtf8ToUtf16(bytes), units);
    EXPECT_EQ(utf16Length(bytes), units.size());
  }
}

// The reader lowers each token's WTF-8 bytes after cutting the text, where
// lower-casing used to map every UTF-16 unit of the whole text first: the
// two agree only if lowering neither makes nor unmakes a delimiter and
// leaves surrogates alone.
TEST(TextEncodingTest, LoweringWtf8AgreesWithLoweringEachUnit) {
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string one(1, static_cast<char16_t>(unit));
    const char16_t lowered = lowerCaseUnit(one[0]);
    std::string bytes;
    appendLowerCaseWtf8(utf16ToWtf8(one), bytes);
    ASSERT_EQ(bytes, utf16ToWtf8(std::u16string(1, lowered))) << std::hex << unit;
    ASSERT_EQ(isDelimiter(lowered), isDelimiter(one[0])) << std::hex << unit;
    if (isSurrogate(unit)) {
      ASSERT_EQ(lowered, one[0]);
    }
  }
  std::string bytes;
  appendLowerCaseWtf8("\xC4\xB0STANBUL \xE2\x84\xAA \xC8\xBA \xF0\x90\x90\x80", bytes);
  EXPECT_EQ(bytes, "istanbul k \xE2\xB1\xA5 \xF0\x90\x90\x80");  // Deseret stays: beyond the basic plane
}

}  // namespace
}  // namespace corvane
