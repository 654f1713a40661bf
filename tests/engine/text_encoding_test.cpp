#include <gtest/gtest.h>

#include "engine/text_encoding.h"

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

}  // namespace
}  // namespace corvane
