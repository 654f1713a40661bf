/*
 * Compares the suffix sort and the corpus index with slow answers that are easy to check by eye,
 * on fixed and random inputs. A test turns strings into one-letter tokens, adds them to an index
 * part by part, builds it once, then measures a passage; the brute-force model gets the same parts
 * and passage. The figures compared are the longest copied run, with its place in passage and
 * corpus, and the share of the passage that lies in copied runs. The later tests pin what random
 * text reaches poorly: borders between corpora, line numbers and an index with no corpus.
 */
#include "engine/corpus_index.h"

#include <algorithm>
#include <random>
#include <set>

#include "engine/suffix_array.h"
#include "engine/tokenizer.h"
#include "test_support.h"

namespace corvane {
namespace {

using testing::lettersCorpus;

// Sorts start positions by comparing the suffixes themselves. A suffix that is a prefix of another
// sorts first, and since the starts differ in length no two suffixes tie, so exactly one order is
// right.
std::vector<std::int32_t> bruteSuffixOrder(const std::vector<std::uint32_t>& text) {
  std::vector<std::int32_t> order(text.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
  });
  return order;
}

// Symbols run from 1 to alphabet - 1, so alphabet must be at least 2; with 2 the text is one
// repeated symbol. The closing 0 occurs nowhere else and is the smallest, and it makes the result
// one longer than length.
std::vector<std::uint32_t> randomText(std::size_t length, std::uint32_t alphabet, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> text(length);
  for (std::uint32_t& symbol : text) symbol = 1 + random() % (alphabet - 1);
  text.push_back(0);
  return text;
}

TEST(SuffixArray, SortsLikeComparingEverySuffix) {
  std::vector<std::vector<std::uint32_t>> texts = {
      {0}, {5, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 2, 1, 2, 1, 2, 1, 2, 1, 0},
      {2, 1, 4, 4, 1, 4, 4, 1, 3, 3, 1, 0},  // m i s s i s s i p p i
  };
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    // Small alphabets give long repeats and deep recursion; large ones many buckets.
    texts.push_back(randomText(seed * 37, 2 + seed % 3, seed));
    texts.push_back(randomText(seed * 53, 1000, seed));
  }
  for (const auto& text : texts) {
    std::vector<std::int32_t> order(text.size());
    // The second argument is one more than the largest symbol: 6 for {5, 0}, and 1 for the text
    // that is only the terminator.
    sortSuffixes(text, *std::max_element(text.begin(), text.end()) + 1, order);
    EXPECT_EQ(order, bruteSuffixOrder(text)) << "length " << text.size();
  }
}

// Every token of `corpora` joined, each corpus a part that no run crosses.
struct BruteCorpus {
  std::vector<std::vector<std::u16string>> parts;

  // The longest run; its corpus positions are all its occurrences.
  std::pair<CopiedRun, std::set<std::size_t>> longest(const std::vector<std::u16string_view>& passage) const {
    CopiedRun best;
    std::set<std::size_t> places;
    for (std::size_t start = 0; start < passage.size(); ++start) {
      std::size_t offset = 0;
      for (const auto& part : parts) {
        for (std::size_t at = 0; at < part.size(); ++at) {
          std::size_t length = 0;
          while (start + length < passage.size() && at + length < part.size() &&
                 part[at + length] == passage[start + length])
            ++length;
          // Strictly longer, so among equally long runs the one that starts earliest in the
          // passage wins. The places below belong to that start alone: for 9abc9 they are 0 and 8,
          // the two spots where abc stands in the corpus.
          if (length > best.length) {
            best = {length, start, offset + at, 0};
            places.clear();
          }
          if (length == best.length && start == best.passageStart && length > 0) places.insert(offset + at);
        }
        offset += part.size();
      }
    }
    return {best, places};
  }

  // Marks each token that lies in a copied run of at least shareRun tokens, then divides by the
  // passage length. For abq0stuv with shareRun 2, ab and stuv are covered, so the share is 6 / 8 =
  // 0.75. The lower bound of 1 keeps empty runs, which would match everywhere, out of the search.
  double share(const std::vector<std::u16string_view>& passage, std::size_t shareRun) const {
    std::vector<bool> covered(passage.size());
    for (std::size_t from = 0; from < passage.size(); ++from)
      for (std::size_t to = from + std::max<std::size_t>(shareRun, 1); to <= passage.size(); ++to)
        if (occurs(std::span(passage).subspan(from, to - from)))
          std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from), covered.begin() + static_cast<std::ptrdiff_t>(to), true);
    return passage.empty() ? 0.0 : static_cast<double>(std::count(covered.begin(), covered.end(), true)) / static_cast<double>(passage.size());
  }

  bool occurs(std::span<const std::u16string_view> run) const {
    // Comparing within one part at a time is what keeps a run from crossing a border. The bound
    // adds to the position instead of subtracting from the size, which would wrap around for a
    // part shorter than the run.
    for (const auto& part : parts)
      for (std::size_t at = 0; at + run.size() <= part.size(); ++at)
        if (std::equal(run.begin(), run.end(), part.begin() + static_cast<std::ptrdiff_t>(at))) return true;
    return false;
  }
};

std::vector<std::u16string> letters(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  for (char16_t c : text)
    if (c != u' ') tokens.emplace_back(1, c);
  return tokens;
}

CorpusIndex indexOf(const std::vector<std::u16string>& parts) {
  CorpusIndex index;
  for (const auto& part : parts) index.add(lettersCorpus(part));
  index.build();
  return index;
}

// Length and passage start must agree exactly, but the index may report whichever occurrence it
// likes, so its corpus token only has to be among the brute-force places. With nothing copied
// there are no places and that check is skipped.
void expectBruteForceFigures(const std::vector<std::u16string>& parts, const std::vector<std::u16string>& passage,
                             std::size_t shareRun) {
  BruteCorpus brute;
  for (const auto& part : parts) brute.parts.push_back(letters(part));
  // These views point into the strings of passage, which must outlive the measuring.
  const std::vector<std::u16string_view> views(passage.begin(), passage.end());
  const auto [expected, places] = brute.longest(views);

  const CopyFigures figures = indexOf(parts).measure(views, shareRun);
  EXPECT_EQ(figures.longest.length, expected.length);
  EXPECT_EQ(figures.longest.passageStart, expected.passageStart);
  if (expected.length > 0) {
    EXPECT_TRUE(places.count(figures.longest.corpusToken)) << figures.longest.corpusToken;
  }
  EXPECT_DOUBLE_EQ(figures.copiedShare, brute.share(views, shareRun));
}

TEST(CorpusIndex, LongestCopiedRunAndShareMatchBruteForce) {
  const std::vector<std::u16string> corpus = {u"abcdefgh abcxyz qrstuv"};
  const struct {
    const char* name;
    std::u16string passage;
    std::size_t shareRun;
  } cases[] = {
      {"copied whole", u"cdefgha", 3},
      {"nothing copied", u"0123", 2},
      {"run at the start", u"qrstu012", 3},
      {"run at the end", u"01xyz", 2},
      {"run that occurs twice", u"9abc9", 2},
      {"two runs, the longer later", u"abq0stuv", 2},
      {"runs shorter than the share's", u"ab0cd0ef", 3},
      {"one token", u"z", 1},
      {"empty passage", u"", 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    expectBruteForceFigures(corpus, letters(row.passage), row.shareRun);
  }
}

TEST(CorpusIndex, RandomPassagesMatchBruteForce) {
  std::mt19937 random(5);
  // The last letter is included: u'c' draws from a, b and c. So few letters make repeated runs
  // frequent, and with them ties between occurrences.
  const auto randomLetters = [&](std::size_t length, char16_t last) {
    std::u16string text;
    for (std::size_t k = 0; k < length; ++k) text.push_back(static_cast<char16_t>(u'a' + random() % (last - u'a' + 1)));
    return text;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::u16string> parts = {randomLetters(40, u'c'), randomLetters(25, u'd')};
    // Passages from corpus stretches with a changed token now and then.
    std::u16string passage = parts[round % 2].substr(static_cast<std::size_t>(round % 7), 20);
    // Neither part contains e, so it breaks a copied run wherever it lands. The position is at
    // most 10, inside a passage of at least 19 letters.
    if (round % 3 == 0) passage[static_cast<std::size_t>(round % 11)] = u'e';
    expectBruteForceFigures(parts, letters(passage), 1 + static_cast<std::size_t>(round % 5));
  }
}

TEST(CorpusIndex, RunsDoNotCrossFromOneCorpusIntoTheNext) {
  const CorpusIndex index = indexOf({u"abc", u"def"});
  const std::vector<std::u16string_view> passage = {u"b", u"c", u"d", u"e"};
  const CopyFigures figures = index.measure(passage, 2);
  EXPECT_EQ(figures.longest, (CopiedRun{2, 0, 1, 1}));
  const std::vector<std::u16string_view> later = {u"e", u"f"};
  EXPECT_EQ(index.measure(later, 2).longest.corpusToken, 4u);  // token indexes count on through the corpora
}

// Lines end in a line feed, which starts the next word's token: a token's
// line is that of its first other character.
TEST(CorpusIndex, LinesCountTheLineFeedsBeforeEachToken) {
  const std::u16string first = u"In the beginning.\nAnd God said\n\n\nLet there\n";
  const std::u16string second = u"be light.\nAnd\n";
  CorpusIndex index;
  index.add(tokenizeToCorpus(first));
  index.add(tokenizeToCorpus(second));
  index.build();

  std::vector<std::size_t> expected;
  std::size_t line = 1;
  for (const std::u16string& text : {first, second})
    forEachToken(std::u16string_view(text), [&](std::u16string_view token) {
      const std::size_t other = token.find_first_not_of(u'\n');
      expected.push_back(line + (other == std::u16string_view::npos ? 0 : other));
      line += static_cast<std::size_t>(std::count(token.begin(), token.end(), u'\n'));
    });
  ASSERT_EQ(index.tokenCount(), expected.size());
  for (std::size_t token = 0; token < expected.size(); ++token) EXPECT_EQ(index.lineOf(token), expected[token]) << token;
  EXPECT_EQ(index.lineOf(6), 2u);                    // "\nAnd"
  EXPECT_EQ(index.lineOf(10), 2u);                   // "said\n\n\nLet": a line feed is no delimiter
  EXPECT_EQ(index.lineOf(expected.size() - 1), 7u);  // "\nAnd\n" of the second corpus

  const std::vector<std::u16string_view> passage = {u" ", u"there\n", u"be"};  // "be" starts the next corpus
  EXPECT_EQ(index.measure(passage, 1).longest, (CopiedRun{2, 0, 11, 5}));
}

TEST(CorpusIndex, AnEmptyIndexFindsNothingCopied) {
  CorpusIndex index;
  index.build();
  const std::vector<std::u16string_view> passage = {u"a"};
  EXPECT_EQ(index.measure(passage, 1).longest.length, 0u);
  EXPECT_EQ(index.measure(passage, 1).copiedShare, 0.0);
}

}  // namespace
}  // namespace corvane
