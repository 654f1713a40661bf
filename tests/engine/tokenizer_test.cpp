/*
 * Checks that text is cut at nine delimiter characters, each kept as a token of its own, and that
 * cutting UTF-16 units, filling a corpus from them and cutting WTF-8 bytes all give the same
 * tokens. A small table fixes the results of tokenize() by hand; the block and batch tests then
 * use tokenize() as the reference for the byte route. The remaining tests cover how a corpus
 * numbers its types and how splitIntoBatches cuts a token count into overlapping ranges.
 */
#include "test_support.h"

#include "engine/text_encoding.h"
#include "engine/tokenizer.h"

namespace corvane {
namespace {

struct TokenizeCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  std::u16string text;
  std::vector<std::u16string> tokens;
};

class TokenizeTest : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeTest, SplitsAtTheNineDelimitersOnly) {
  const TokenizeCase& c = GetParam();
  EXPECT_EQ(tokenize(c.text), c.tokens);
  EXPECT_EQ(tokenizeToCorpus(c.text).toStrings(), c.tokens);
  Corpus fromBytes;
  appendWtf8Tokens(fromBytes, utf16ToWtf8(c.text), false);
  EXPECT_EQ(fromBytes.toStrings(), c.tokens);
  std::u16string joined;
  for (const auto& token : c.tokens) joined += token;
  EXPECT_EQ(joined, c.text) << "tokens must concatenate back to the text";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeTest,
    ::testing::Values(
        TokenizeCase{"Empty", u"", {}},
        TokenizeCase{"WordCommaSpaceWordBang", u"Hello, world!", {u"Hello", u",", u" ", u"world", u"!"}},
        TokenizeCase{"TwoSpaces", u"a  b", {u"a", u" ", u" ", u"b"}},
        TokenizeCase{"SingleWord", u"word", {u"word"}},
        TokenizeCase{"OnlyDelimiters", u" .,-!?;'\"", {u" ", u".", u",", u"-", u"!", u"?", u";", u"'", u"\""}},
        TokenizeCase{"Contraction", u"don't", {u"don", u"'", u"t"}},
        TokenizeCase{"Hyphen", u"well-known", {u"well", u"-", u"known"}},
        TokenizeCase{"TabColonParensStayInWords", u"a:b (c)\td", {u"a:b", u" ", u"(c)\td"}},
        TokenizeCase{"LineFeedJoinsWords", u"in the\nbeginning\n", {u"in", u" ", u"the\nbeginning\n"}},
        TokenizeCase{"NonBmpStaysInWord", u"x\U0001F600y z", {u"x\U0001F600y", u" ", u"z"}}),
    [](const auto& info) { return info.param.name; });

// Bytes are searched for delimiters 64 at a time: each delimiter at every
// place in and around the first blocks, after a multi-byte character, gives
// the tokens the unit-by-unit split of the same text gives.
TEST(TokenizeBytesTest, FindsEachDelimiterAtEveryPlaceInABlock) {
  for (const char16_t delimiter : std::u16string_view(u" ,.-!?;'\"")) {
    for (std::size_t place = 0; place < 140; ++place) {
      // The first character takes two bytes, so the delimiter at unit place + 1 lies at byte place
      // + 2: place 61 puts it at byte 63, the last of the first 64, and place 62 at byte 64.
      std::u16string text = u"\u00E9" + std::u16string(150, u'x');
      text[place + 1] = delimiter;
      const std::string bytes = utf16ToWtf8(text);
      std::vector<std::u16string> fromBytes;
      forEachToken(std::string_view(bytes), [&](std::string_view token) { fromBytes.push_back(wtf8ToUtf16(token)); });
      ASSERT_EQ(fromBytes, tokenize(text)) << "delimiter " << static_cast<int>(delimiter) << " at " << place;
    }
  }
}

// Tokens are handed to the corpus in batches, a word and its delimiter
// together: words, runs of delimiters and a last word without one across
// many batch ends give the tokens of the unit-by-unit split.
TEST(TokenizeBytesTest, BatchesOfTokensKeepEveryTokenInOrder) {
  std::u16string text;
  for (int k = 0; k < 3000; ++k) {
    text += std::u16string(static_cast<std::size_t>(k % 4), u'x') + u"\u00E9" + std::u16string(1, static_cast<char16_t>(u'a' + k % 26));
    // Zero, one or two delimiters follow each word: k = 1 adds a full stop, k = 2 a comma and a
    // hyphen, and k = 3 none, so that word runs on into the next.
    text += std::u16string_view(u" .,-!?;'\" ").substr(static_cast<std::size_t>(k % 5), static_cast<std::size_t>(k % 3));
  }
  for (const std::u16string& whole : {text, text + u"last"}) {
    Corpus fromBytes;
    appendWtf8Tokens(fromBytes, utf16ToWtf8(whole), false);
    EXPECT_EQ(fromBytes.toStrings(), tokenize(whole));
  }
}

// Enough distinct tokens to make the type index grow several times, given
// as UTF-16 and as WTF-8 in turn, single bytes and unpaired surrogates among them.
TEST(CorpusTest, NumbersTypesInTheOrderTheyFirstAppear) {
  std::vector<std::u16string> tokens;
  for (int k = 0; k < 5000; ++k) tokens.push_back(u"w" + std::u16string(1, static_cast<char16_t>(u'a' + k % 26)) + u"\xD800" +
                                                  std::u16string(static_cast<std::size_t>(k / 26), u'z'));
  for (char16_t unit : {u' ', u'a', u'\xDC00', u'\u00E9'}) tokens.emplace_back(1, unit);
  Corpus corpus;
  std::vector<std::u16string> expected;
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      // The second round swaps the two routes, so a token first added as UTF-16 must be found
      // again as WTF-8, and the other way round, for types() to hold it once.
      if ((k + round) % 2) corpus.append(tokens[k]);
      else corpus.appendWtf8(utf16ToWtf8(tokens[k]));
      expected.push_back(tokens[k]);
    }
  EXPECT_EQ(corpus.types(), tokens);
  EXPECT_EQ(corpus.toStrings(), expected);
  EXPECT_EQ(corpus.typeAt(tokens.size() + 7), 7u);
}

// Ranges leave out their end and neighbours share one token: 10002 tokens give 0 to 10001 and
// 10000 to 10002, the second holding just two. Fewer than two tokens give no batch.
TEST(SplitIntoBatchesTest, MatchesTheBatchTable) {
  const std::vector<std::pair<std::int32_t, std::vector<TrainingBatch>>> table = {
      {-5, {}},
      {0, {}},
      {1, {}},
      {2, {{0, 2}}},
      {10000, {{0, 10000}}},
      {10001, {{0, 10001}}},
      {10002, {{0, 10001}, {10000, 10002}}},
      {20001, {{0, 10001}, {10000, 20001}}},
      {25000, {{0, 10001}, {10000, 20001}, {20000, 25000}}},
  };
  for (const auto& [count, batches] : table) EXPECT_EQ(splitIntoBatches(count), batches) << "count " << count;
}

// Sharing the boundary token puts every pair of neighbouring tokens in exactly one batch. Only the
// last batch may be shorter than 10001 tokens, so the loop checks the length of the one before k.
TEST(SplitIntoBatchesTest, CoversEveryTokenWithOneSharedTokenPerBoundary) {
  const std::int32_t count = 1234567;
  auto batches = splitIntoBatches(count);
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.front().begin, 0);
  EXPECT_EQ(batches.back().end, count);
  for (std::size_t k = 1; k < batches.size(); ++k) {
    EXPECT_EQ(batches[k].begin, batches[k - 1].end - 1);
    EXPECT_EQ(batches[k - 1].end - batches[k - 1].begin, 10001);
  }
}

TEST(SplitIntoBatchesTest, LargestCountDoesNotOverflow) {
  // The last batch begins at 2147480000, and a full 10001 more would pass the 32-bit top of
  // 2147483647, so its end has to be cut to the count without that sum overflowing.
  auto batches = splitIntoBatches(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(batches.back().end, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace corvane
