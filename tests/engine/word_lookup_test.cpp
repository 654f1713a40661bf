#include "engine/word_lookup.h"

#include "test_support.h"

namespace corvane {
namespace {

using Kind = WordMatch::Kind;

// Tokens as a corpus leaves them, with how often each was trained.
class WordLookupTest : public testing::EngineTest {
 protected:
  using Tokens = std::vector<std::pair<std::u16string, std::int32_t>>;
  void SetUp() override {
    EngineTest::SetUp();
    addTokens(memory, {{u"God", 50},      {u"GOD", 3},         {u"God:", 5},  {u"Pison:", 1},
                       {u"light:", 20},   {u"light", 10},      {u"lieth", 4}, {u"night", 6},
                       {u"\nAnd", 7},     {u"years:\nAnd", 1}, {u" ", 90},    {u",", 40},
                       {u"\u00c9den", 2}, {u"Zoar", 1}});
  }
  static void addTokens(Memory& memory, const Tokens& tokens) {
    for (const auto& [token, activation] : tokens) {
      const NeuronId id = memory.addWordNeuron(token);
      while (memory.at(id).activation < activation) memory.raiseActivation(id);
    }
  }
};

TEST_F(WordLookupTest, ResolvesTheFormAWordIsKnownIn) {
  const struct {
    std::u16string typed;
    Kind kind;
    std::u16string token;
  } cases[] = {
      {u"God", Kind::Exact, u"God"},
      {u" \tGod \u00a0", Kind::Exact, u"God"},  // blanks around are dropped
      {u"God:", Kind::Exact, u"God:"},
      {u"god", Kind::OtherForm, u"God"},        // case before punctuation, then the most used case
      {u"gOD", Kind::OtherForm, u"God"},
      {u"Pison", Kind::OtherForm, u"Pison:"},   // punctuation the tokenizer kept
      {u"pison", Kind::OtherForm, u"Pison:"},
      {u"light.", Kind::OtherForm, u"light"},   // a plain word before a more used "light:"
      {u"And", Kind::OtherForm, u"\nAnd"},      // a word only ever seen after a line break
      {u"\u00e9den", Kind::OtherForm, u"\u00c9den"},
      {u"Zyzzyva", Kind::Unknown, u"Zyzzyva"},
      {u" Zyzzyva ", Kind::Unknown, u"Zyzzyva"},
      {u"years", Kind::Unknown, u"years"},      // "years:\nAnd" is two words
      {u":", Kind::Unknown, u":"},
      {u"  ", Kind::Empty, u""},
      {u"", Kind::Empty, u""},
  };
  for (const auto& row : cases) {
    const WordMatch match = resolveWord(memory, row.typed);
    SCOPED_TRACE(std::string(row.typed.begin(), row.typed.end()));
    EXPECT_EQ(match.kind, row.kind);
    EXPECT_EQ(match.token, row.token);
  }
}

TEST_F(WordLookupTest, AMemoryTrainedLowerCasedTakesCapitals) {
  Memory lowerCased;
  addTokens(lowerCased, {{u"god", 1}, {u"\u00e9den", 1}});
  EXPECT_EQ(resolveWord(lowerCased, u"God").token, u"god");
  EXPECT_EQ(resolveWord(lowerCased, u"\u00c9DEN").token, u"\u00e9den");
}

TEST_F(WordLookupTest, SuggestsTheClosestKnownWords) {
  const struct {
    std::u16string typed;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u"Pisn", {u"Pison:"}},            // one letter missing, punctuation aside
      {u"lihgt", {u"light"}},            // two letters swapped; one form of each word
      {u"ligth", {u"light", u"lieth"}},  // all at the smallest distance, most used first
      {u"god", {u"God"}},                // case aside; "GOD" and "God:" are the same word
      {u"Zoan", {u"Zoar"}},
      {u"Zyzzyva", {}},                  // nothing near enough to be meant
      {u"yeras", {}},                    // "years:\nAnd" cannot be typed into a field
      {u" ", {}},
      {u",", {}},
  };
  for (const auto& row : cases)
    EXPECT_EQ(closestWords(memory, row.typed), row.expected) << std::string(row.typed.begin(), row.typed.end());
  EXPECT_EQ(closestWords(memory, u"ligth", 1), std::vector<std::u16string>{u"light"});
}

TEST(QuotedWordsTest, QuotesEachWord) {
  EXPECT_EQ(quotedWords({u"Pison:", u"Zoar"}), u"\"Pison:\", \"Zoar\"");
  EXPECT_EQ(quotedWords({}), u"");
}

}  // namespace
}  // namespace corvane
