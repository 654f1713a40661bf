// The fixed case and letter tables against glibc's C.UTF-8 locale, which
// they were made from (engine/tools/make_unit_tables.cpp): memory files made
// before the tables were fixed split and lowered text by that locale.
#include <locale.h>

#include <cwctype>

#include <gtest/gtest.h>

#include "engine/text_encoding.h"

namespace corvane {
namespace {

TEST(UnitTables, AgreeWithGlibcsUtf8LocaleOnEveryUnit) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  int differing = 0;
  for (char32_t unit = 0; unit < 0x10000 && differing < 10; ++unit) {
    if (isSurrogate(unit)) continue;
    const auto wide = static_cast<wint_t>(unit);
    const wint_t lower = towlower_l(wide, utf8);
    const char16_t expectedLower = lower > 0xFFFF ? static_cast<char16_t>(unit) : static_cast<char16_t>(lower);
    const bool expectedLetter = iswalnum_l(wide, utf8) != 0;
    if (lowerCaseUnit(static_cast<char16_t>(unit)) != expectedLower ||
        isLetterOrDigit(static_cast<char16_t>(unit)) != expectedLetter) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(unit);
      ++differing;
    }
  }
  freelocale(utf8);
}

TEST(UnitTables, SurrogatesAreLettersAndKeepTheirCase) {
  for (char16_t unit : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'}) {
    EXPECT_TRUE(isLetterOrDigit(unit));
    EXPECT_EQ(lowerCaseUnit(unit), unit);
  }
}

}  // namespace
}  // namespace corvane
