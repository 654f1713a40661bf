// The corpus reader against the reference reader it replaced
// (fuzz/corpus_reader_reference.h): the same tokens, types in the same
// order, line count and refusals, lower-cased or not. The seed corpus and
// the fuzz regressions go through the same comparison in replay_test.cpp.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "test_support.h"

namespace corvane {
namespace {

using namespace std::string_literals;

void expectSameAsReference(const std::string& bytes) {
  for (const bool lowerCase : {false, true})
    EXPECT_EQ(fuzz::compareWithReference(bytes, lowerCase), "") << (lowerCase ? "lower-cased" : "as it is");
}

struct ReaderCase {
  const char* name;
  std::string bytes;
};

class ReaderReferenceTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderReferenceTest, GivesTheReferenceTokens) { expectSameAsReference(GetParam().bytes); }

// Every encoding and line end, the characters lower-casing changes in
// length or not at all, and each way of being refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderReferenceTest,
    ::testing::Values(
        ReaderCase{"Empty", ""},
        ReaderCase{"LastLineWithoutTerminator", "Hello World"},
        ReaderCase{"LineEnds", "a\r\nb\nc\rd\r\r\n\n\re"},
        ReaderCase{"EndsWithCr", "In the beginning\r"},
        ReaderCase{"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80, na\xC3\xAFve-ish; \"quoted\" isn't it?!"},
        ReaderCase{"Utf8WithBom", "\xEF\xBB\xBFok\r\nfine"},
        ReaderCase{"Utf8WithBomAndInvalidBytes", "\xEF\xBB\xBF" "caf\xE9 ok\r\n"},
        ReaderCase{"InvalidUtf8IsLatin1", "Caf\xE9\r\nNA\xCFVE \xC9T\xC9\r"},
        ReaderCase{"LowerCaseChangesTheLength", "\xC4\xB0stanbul \xE2\x84\xAA \xC8\xBA \xCE\x91\xCE\x92 \xC3\x89T\xC3\x89\n"},
        ReaderCase{"NoBreakSpaceAndMarkOnly", "\xC2\xA0 \xEF\xBB\xBF\n"},
        ReaderCase{"BomOnly", "\xEF\xBB\xBF"},
        ReaderCase{"BlankLines", "\n  \r\n\t\n"},
        ReaderCase{"Utf16LE", "\xFF\xFE" "H\0i\0\r\0\n\0\xE9\0 \0=\xD8\x00\xDE"s},
        ReaderCase{"Utf16BELoneSurrogates", "\xFE\xFF\xD8\x3D\0a\xDC\x00\0 \xD8\x3D\0\r\xDE\x00\xD8\x3D"s},
        ReaderCase{"Utf16OddLength", "\xFF\xFE" "a\0b"s},
        ReaderCase{"Utf32", "\xFF\xFE\0\0" "a\0\0\0\n\0\0\0\x00\xF6\x01\0\x00\xD8\0\0\0\0\x11\0"s},
        ReaderCase{"Utf32BE", "\0\0\xFE\xFF\0\0\0B\0\0\0\r"s},
        ReaderCase{"Nul", "text\0more text"s},
        ReaderCase{"ManyControls", std::string(20, '\x01') + "In the beginning God created the heaven and the earth."},
        ReaderCase{"FewControls", "form\ffeed and \x1b escape in a longer line of text\n"},
        ReaderCase{"Utf16WithoutMark", "I\0n\0 \0t\0h\0e\0 \0b\0e\0g\0i\0n\0n\0i\0n\0g\0\n\0"s}),
    [](const auto& info) { return info.param.name; });

TEST(ReaderReferenceFilesTest, SampleFilesGiveTheReferenceTokens) {
  for (const std::string& path : {testing::genesisPath(), testing::genesisUtf16CrLfPath(), testing::genesisLatin1Path()}) {
    SCOPED_TRACE(path);
    expectSameAsReference(testing::fileBytes(path));
  }
}

// Texts made of the pieces where readers go wrong, at random (with a fixed
// seed): line ends, delimiters, multi-byte and invalid sequences, control
// characters, after each byte-order mark or none.
TEST(ReaderReferenceFilesTest, RandomMixturesGiveTheReferenceTokens) {
  const std::vector<std::string> marks = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xFF\xFE\0\0"s};
  const std::vector<std::string> pieces = {
      "a", "Word", " ", ".", "'", "-", "\r", "\n", "\r\n", "\t", "\x01", "\0"s, "\xC3\xA9", "\xC3\x89", "\xC4\xB0",
      "\xC2\xA0", "\xE2\x84\xAA", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xFF", "\xD8", "\xDC"};
  std::mt19937 random(20);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = marks[random() % marks.size()];
    const std::size_t count = random() % 40;
    for (std::size_t k = 0; k < count; ++k) bytes += pieces[random() % pieces.size()];
    SCOPED_TRACE(::testing::PrintToString(bytes));
    expectSameAsReference(bytes);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace corvane
