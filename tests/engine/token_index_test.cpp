#include "test_support.h"

#include <string>
#include <vector>

#include "engine/token_index.h"

namespace corvane {
namespace {

// Long tokens are told apart by their bytes kept aside: these share their
// first seven bytes and, in pairs, their lengths, up to lengths the slots
// cannot hold (65535 bytes and more).
TEST(TokenIndexTest, TellsApartLongTokensThatDifferOnlyLate) {
  std::vector<std::string> tokens;
  for (const std::size_t length : {7, 8, 9, 15, 16, 17, 100, 0xFFFE, 0xFFFF, 0x10000, 0x10001})
    for (const char last : {'a', 'b'}) tokens.push_back(std::string(length - 1, 'x') + last);
  for (int k = 0; k < 3000; ++k) tokens.push_back("prefixed-" + std::to_string(k));  // several growths
  TokenIndex index;
  for (std::size_t k = 0; k < tokens.size(); ++k) ASSERT_EQ(index.intern(tokens[k]), k) << k;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    ASSERT_EQ(index.intern(tokens[k]), k) << k;
    ASSERT_EQ(index.token(static_cast<std::uint32_t>(k)), tokens[k]) << k;
  }
  EXPECT_EQ(index.size(), tokens.size());
}

// internAll looks ahead in groups and answers frequent short words from
// its front table once the table has grown past it (thousands of types):
// its ids must be intern()'s, repeats within one group, new short, long
// and single-byte tokens among known ones included.
TEST(TokenIndexTest, InterningAllAtOnceGivesTheIdsOfOneAtATime) {
  std::vector<std::string> text;
  for (int k = 0; k < 60000; ++k) {
    text.push_back("w" + std::to_string(k < 20000 ? k : k % 300));
    if (k % 7 == 0) text.push_back("a rather long token " + std::to_string(k % 50));
    text.push_back(std::string(1, static_cast<char>(' ' + k / 1000)));
  }
  TokenIndex oneByOne;
  std::vector<std::uint32_t> expected;
  for (const std::string& token : text) expected.push_back(oneByOne.intern(token));
  TokenIndex all;
  const std::vector<std::string_view> views(text.begin(), text.end());
  std::vector<std::uint32_t> ids(views.size());
  all.internAll(views, ids);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(all.size(), oneByOne.size());
}

// Reading sizes the table once from an estimate of the types to come:
// room far too small or far too large, made before any token or amid them,
// leaves every id as interning alone gives it.
TEST(TokenIndexTest, ReservedRoomOfAnySizeLeavesTheIds) {
  std::vector<std::string> text;
  for (int k = 0; k < 20000; ++k) {
    text.push_back("w" + std::to_string(k % 3 == 0 ? k : k % 500));
    text.push_back(k % 11 == 0 ? "a rather long token " + std::to_string(k) : " ");
  }
  TokenIndex plain;
  std::vector<std::uint32_t> expected;
  for (const std::string& token : text) expected.push_back(plain.intern(token));
  const struct {
    std::size_t types;
    std::size_t afterTokens;
  } cases[] = {{0, 0}, {1, 0}, {3, 1000}, {100, 0}, {plain.size(), 0}, {plain.size() / 8, 5000}, {std::size_t{1} << 22, 0},
               {std::size_t{1} << 22, 30000}};
  for (const auto& c : cases) {
    TokenIndex reserved;
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (k == c.afterTokens) reserved.reserve(c.types);
      ids.push_back(reserved.intern(text[k]));
    }
    EXPECT_EQ(ids, expected) << c.types << " types reserved after " << c.afterTokens << " tokens";
    EXPECT_EQ(reserved.size(), plain.size());
  }
}

}  // namespace
}  // namespace corvane
