// The corpus reader as it was before it tokenized WTF-8 bytes in place:
// every file decoded unit by unit into one UTF-16 text, checked, lowered
// and cut into tokens there. Slow and plain; kept as the reference whose
// tokens the reader must give for any bytes (fuzz_checks.h compares them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::reference {

struct ReferenceCorpus {
  std::u16string text;  // the joined (and lowered) text
  std::size_t lines = 0;
  // Empty when the text is accepted, else the reason given for refusing it.
  std::string refusal;
  std::vector<std::u16string> tokens;
};

ReferenceCorpus readCorpusBytes(std::string_view bytes, bool lowerCase);

}  // namespace corvane::reference
