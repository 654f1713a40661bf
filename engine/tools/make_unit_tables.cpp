// Writes engine/unit_tables.inc: the lower case and the letter-or-digit
// class of every UTF-16 unit as glibc's C.UTF-8 locale gives them. The
// tokenizer's word boundaries and lower-casing come from these tables, so
// that every platform (and every later C library) splits and lowers text as
// the memory files made so far were made.
//   make_unit_tables > engine/unit_tables.inc
#include <locale.h>

#include <cstdio>
#include <cwctype>

namespace {

bool isSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

}  // namespace

int main() {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) {
    std::fputs("make_unit_tables: no C.UTF-8 locale\n", stderr);
    return 1;
  }
  std::puts("// Made by engine/tools/make_unit_tables.cpp from glibc's C.UTF-8 locale; do not edit.");
  std::puts("// Units whose lower case differs, as runs {first, last, offset}.");
  std::puts("inline constexpr UnitRun kLowerCaseRuns[] = {");
  int column = 0;
  auto emit = [&](const char* format, unsigned a, unsigned b, int c) {
    std::printf(column == 0 ? "    " : " ");
    std::printf(format, a, b, c);
    if (++column == 4) {
      std::puts("");
      column = 0;
    }
  };
  unsigned runFirst = 0;
  int runOffset = 0;
  bool inRun = false;
  for (unsigned unit = 0; unit <= 0x10000; ++unit) {
    int offset = 0;
    if (unit < 0x10000 && !isSurrogate(unit)) {
      const wint_t lower = towlower_l(static_cast<wint_t>(unit), utf8);
      if (lower <= 0xFFFF) offset = static_cast<int>(lower) - static_cast<int>(unit);
    }
    if (inRun && offset != runOffset) {
      emit("{0x%04X, 0x%04X, %d},", runFirst, unit - 1, runOffset);
      inRun = false;
    }
    if (!inRun && offset != 0) {
      runFirst = unit;
      runOffset = offset;
      inRun = true;
    }
  }
  if (column != 0) std::puts("");
  std::puts("};");
  column = 0;
  std::puts("// Letters and digits, as ranges {first, last, 0}; surrogates are added by the code.");
  std::puts("inline constexpr UnitRun kLetterOrDigitRuns[] = {");
  inRun = false;
  for (unsigned unit = 0; unit <= 0x10000; ++unit) {
    const bool member = unit < 0x10000 && !isSurrogate(unit) && iswalnum_l(static_cast<wint_t>(unit), utf8) != 0;
    if (inRun && !member) {
      emit("{0x%04X, 0x%04X, %d},", runFirst, unit - 1, 0);
      inRun = false;
    }
    if (!inRun && member) {
      runFirst = unit;
      inRun = true;
    }
  }
  if (column != 0) std::puts("");
  std::puts("};");
  freelocale(utf8);
  return 0;
}
