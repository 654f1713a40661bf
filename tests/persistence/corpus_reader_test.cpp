/*
 * Follows text from raw bytes to a tokenized corpus: finding the encoding, joining lines, lowering
 * case, tokenizing, and storing the result in a memory. The decoding and lower-casing tests work
 * on strings alone, while the CorpusFileTest cases load sample or temporary files into the
 * fixture's memory. Several of these load more than once into that memory, so sizes and tokens to
 * compare are taken before the next load replaces them. Refused input must raise CorpusReadError
 * and leave the size of the loaded corpus as it was.
 */
#include "test_support.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/tokenizer.h"
#include "persistence/corpus_reader.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::EngineTest;

struct DecodeCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string bytes;
  std::u16string text;
  CorpusEncoding encoding;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, FindsTheEncodingAndJoinsEveryLineWithOneLineFeed) {
  const CorpusText decoded = decodeCorpusBytes(GetParam().bytes);
  // The decoder holds its text as WTF-8; converting it lets the cases spell the expected text in
  // UTF-16.
  EXPECT_EQ(wtf8ToUtf16(decoded.text), GetParam().text);
  EXPECT_EQ(decoded.encoding, GetParam().encoding);
}

using namespace std::string_literals;

// Literals holding a NUL need the s suffix, since a plain one would end at the first NUL. Some are
// split after a hex escape because a following letter such as "a" would be read as another hex
// digit. The UTF-32LE mark starts with the two bytes of the UTF-16LE mark, so the longer one has
// to be recognised first. In Utf16BE, D8 3D DE 00 is a surrogate pair: 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", u"", CorpusEncoding::Utf8},
        DecodeCase{"LastLineWithoutTerminator", "Hello World", u"Hello World\n", CorpusEncoding::Utf8},
        DecodeCase{"LastLineWithTerminator", "Hello World\n", u"Hello World\n", CorpusEncoding::Utf8},
        DecodeCase{"MixedLineEnds", "a\r\nb\nc\rd", u"a\nb\nc\nd\n", CorpusEncoding::Utf8},
        DecodeCase{"EmptyLinesKept", "a\n\n\r\n\rb", u"a\n\n\n\nb\n", CorpusEncoding::Utf8},
        DecodeCase{"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600\n", CorpusEncoding::Utf8},
        DecodeCase{"Utf8WithBom", "\xEF\xBB\xBFok", u"ok\n", CorpusEncoding::Utf8WithMark},
        DecodeCase{"InvalidUtf8FallsBackToLatin1", "caf\xE9\r\nna\xEFve", u"caf\u00E9\nna\u00EFve\n", CorpusEncoding::Latin1},
        DecodeCase{"Utf16LE", "\xFF\xFE" "a\0\r\0\n\0\xE9\0"s, u"a\n\u00E9\n", CorpusEncoding::Utf16LE},
        DecodeCase{"Utf16BE", "\xFE\xFF\0a\0\r\xD8\x3D\xDE\x00"s, u"a\n\U0001F600\n", CorpusEncoding::Utf16BE},
        DecodeCase{"Utf32LE", "\xFF\xFE\0\0" "a\0\0\0\n\0\0\0\x00\xF6\x01\0"s, u"a\n\U0001F600\n", CorpusEncoding::Utf32LE},
        DecodeCase{"Utf32BE", "\0\0\xFE\xFF\0\0\0b"s, u"b\n", CorpusEncoding::Utf32BE}),
    [](const auto& info) { return info.param.name; });

TEST(LowerCaseTest, MapsNonAsciiLettersWhateverTheLocale) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    std::setlocale(LC_ALL, locale);
    std::u16string text = u"Hello WORLD \u00C9T\u00C9 \u0391\u0392 \U0001F600 123";
    lowerCaseInPlace(text);
    EXPECT_EQ(text, u"hello world \u00E9t\u00E9 \u03B1\u03B2 \U0001F600 123") << locale;
  }
  // The locale belongs to the whole process, so later tests would otherwise run under the last one
  // set.
  std::setlocale(LC_ALL, "C");
}

using CorpusFileTest = EngineTest;
using testing::genesisLatin1Path;
using testing::genesisPath;
using testing::genesisUtf16CrLfPath;

TEST_F(CorpusFileTest, Utf16CrLfCopyGivesTheSameTokensAsTheOriginal) {
  loadCorpusFile(memory, genesisPath(), false);
  // Copied out now, because the second load replaces the corpus.
  const std::vector<std::u16string> original = memory.corpus().toStrings();
  loadCorpusFile(memory, genesisUtf16CrLfPath(), false);
  // Keeps two empty or truncated loads from passing as equal.
  EXPECT_GT(original.size(), 50000u);
  EXPECT_EQ(memory.corpus().toStrings(), original);
  // The entry is the token count in decimal; its digits are ASCII, so widening them one by one is
  // enough.
  EXPECT_EQ(memoryInfo(memory).at(u"data_load"), std::u16string(u"") + [&] {
    std::string n = std::to_string(original.size());
    return std::u16string(n.begin(), n.end());
  }());
}

TEST_F(CorpusFileTest, Latin1FileDecodesItsAccentedWords) {
  loadCorpusFile(memory, genesisLatin1Path(), false);
  std::size_t accented = 0;
  for (const auto& type : memory.corpus().types()) {
    bool latin = false;
    for (char16_t unit : type) {
      EXPECT_NE(unit, u'\uFFFD');
      latin = latin || (unit >= 0xC0 && unit <= 0xFF);
    }
    // Adds 0 or 1, so this counts types with an accented letter, not the letters.
    accented += latin;
  }
  EXPECT_GT(accented, 0u);
}

TEST_F(CorpusFileTest, LowerCaseSettingLowersBeforeTokenizing) {
  loadCorpusFile(memory, genesisPath(), true);
  for (const auto& type : memory.corpus().types())
    for (char16_t unit : type) EXPECT_FALSE(unit >= u'A' && unit <= u'Z');
}

// The types of the text's first megabyte size the type index for the
// whole: texts whose later parts hold far more or far fewer new types than
// the start foretells give the tokens and types of tokenizing the decoded
// text at once.
TEST(CorpusFromBytesTest, TypesEstimatedFromTheStartChangeNoToken) {
  // Cycles through `distinct` numbered words, with a comma after every ninth, starting at the
  // first: words(0, 4, 3) gives "w0, w1 w2 w0 ".
  const auto words = [](int first, int count, int distinct) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "w" + std::to_string(first + k % distinct) + (k % 9 == 0 ? ", " : " ");
    return text;
  };
  // The sizes put the change past the first megabyte. 400000 short words take about 1.24 million
  // bytes, so the start shows five words before 300000 different ones follow; 150000 different
  // words take about 1.1 million before the ten repeated ones.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"one piece", words(0, 1000, 300)},
      {"new words after a repetitive start", words(0, 400000, 5) + words(0, 300000, 300000)},
      {"repeats after a varied start", words(0, 150000, 150000) + words(0, 1000000, 10)},
      {"lower case beyond the basic plane", "\xF0\x9F\x98\x80 " + words(0, 300000, 50000)},
  };
  for (const auto& c : cases) {
    for (const bool lowerCase : {false, true}) {
      const ReadCorpus read = corpusFromBytes(c.text, "test", lowerCase);
      // The reader ends the last line with a line feed even where the text has none, so the
      // expected text needs one too.
      std::u16string expectedText = utf8ToUtf16(c.text) + u"\n";
      if (lowerCase) lowerCaseInPlace(expectedText);
      const Corpus expected = tokenizeToCorpus(expectedText);
      EXPECT_EQ(read.corpus.types(), expected.types()) << c.what;
      EXPECT_EQ(read.corpus.toStrings(), expected.toStrings()) << c.what;
    }
  }
}

TEST_F(CorpusFileTest, ProgressRisesToEveryLineThenFinalizes) {
  const struct {
    const char* what;
    std::string text;
    std::size_t lines;
  } cases[] = {
      {"three short lines", "one\ntwo\nthree", 3},
      // Pieces of a megabyte, each ending after a delimiter.
      {"several megabytes", [] {
         // Each line is 42 bytes, and 5242880 / 42 leaves a remainder, so the loop stops after
         // 124830 + 1 lines, the count given below.
         std::string text;
         while (text.size() < (std::size_t{5} << 20)) text += "In the beginning God created the heaven.\r\n";
         return text;
       }(), (std::size_t{5} << 20) / 42 + 1},
  };
  const fs::path file = fs::temp_directory_path() / ("corvane-progress-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file, std::ios::binary) << c.text;
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    bool finalized = false;
    loadCorpusFile(
        memory, file.string(), false, [&](std::size_t done, std::size_t total) { seen.emplace_back(done, total); },
        [&] {
          // Guards back() on an empty list. A failure here leaves only the lambda, and `finalized`
          // then stays false for the check after the load.
          ASSERT_FALSE(seen.empty());
          EXPECT_EQ(seen.back(), std::make_pair(c.lines, c.lines));
          finalized = true;
        });
    EXPECT_TRUE(finalized);
    for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_LT(seen[k - 1].first, seen[k].first);
    // A short text may be done in a single report, so only the large one must show several.
    if (c.lines > 3) {
      EXPECT_GE(seen.size(), 4u) << "the gauge moves while a large file is read";
    }
  }
  fs::remove(file);
}

TEST_F(CorpusFileTest, UnreadableFileKeepsTheLoadedCorpus) {
  loadCorpusFile(memory, genesisLatin1Path(), false);
  const std::size_t loaded = memory.corpus().size();
  EXPECT_THROW(loadCorpusFile(memory, testing::samplesDir() + "/no-such-file.txt", false), CorpusReadError);
  // On Linux a folder can be opened like a file and fails only when read, so it is a case apart
  // from a missing path.
  EXPECT_THROW(loadCorpusFile(memory, testing::samplesDir(), false), CorpusReadError);  // a folder
  EXPECT_EQ(memory.corpus().size(), loaded);
}

// Loading these once reported success with a corpus of nothing or of
// garbage; text with a few control characters (a form feed, an escape)
// still loads.
TEST_F(CorpusFileTest, FilesWithoutTextAreRefusedAndKeepTheLoadedCorpus) {
  loadCorpusFile(memory, genesisLatin1Path(), false);
  const std::size_t loaded = memory.corpus().size();
  const std::string words = "In the beginning God created the heaven and the earth.\n";
  std::string utf16WithoutMark;
  // The braces pick the initializer-list constructor, giving the two bytes of one little-endian
  // UTF-16 unit.
  for (char c : words) utf16WithoutMark += std::string{c, '\0'};
  const fs::path file = fs::temp_directory_path() / ("corvane-not-text-" + std::to_string(::getpid()));
  // The program's bytes are given with their length, 8, to keep the closing NUL. Control
  // characters are judged by their share: 20 among 75 bytes are refused, 2 among 112 load.
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // empty: loads
  } cases[] = {
      {"empty", "", "the file holds no text"},
      {"blank lines", "\n  \r\n\t\n", "the file holds no text"},
      {"program", std::string("\x7f" "ELF\x02\x01\x01\0", 8) + words, "it is not a text file"},
      {"UTF-16 without its mark", utf16WithoutMark, "it is not a text file"},
      {"control characters", std::string(20, '\x01') + words, "it is not a text file"},
      {"text with a form feed and an escape", words + "\f\x1b" + words, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary) << c.bytes;
    try {
      loadCorpusFile(memory, file.string(), false);
      EXPECT_EQ(std::string(c.reason), "") << "loaded";
      // A successful load replaced the corpus, so the first file is loaded again for the size
      // check below and for the next case.
      loadCorpusFile(memory, genesisLatin1Path(), false);
    } catch (const CorpusReadError& e) {
      const std::string expected = "cannot load '" + file.string() + "': " + c.reason;
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
      // With an empty reason the prefix check above would accept whatever reason the message
      // gives, so a refusal of text that should load is caught here.
      EXPECT_NE(std::string(c.reason), "");
    }
    EXPECT_EQ(memory.corpus().size(), loaded);
  }
  fs::remove(file);
}

TEST_F(CorpusFileTest, SecondFileReplacesTheCorpusButNotTheModel) {
  loadCorpusFile(memory, genesisPath(), false);
  trainCorpus(memory.corpus());
  const std::size_t neurons = memory.neurons.size();
  loadCorpusFile(memory, genesisLatin1Path(), false);
  // The first file has over 50000 tokens, so a size below 20000 shows that the corpus was
  // replaced, not extended.
  EXPECT_LT(memory.corpus().size(), 20000u);
  EXPECT_EQ(memory.neurons.size(), neurons);
}
}  // namespace
}  // namespace corvane
