#include "persistence/corpus_reader.h"

namespace corvane {
std::u16string readCorpusText(const std::string&, const LineProgress&) { throw CorpusReadError("not implemented yet"); }
std::u16string decodeCorpusBytes(const std::string&, const LineProgress&) { return {}; }
void lowerCaseInPlace(std::u16string&) {}
void loadCorpusFile(const std::string&, bool, const LineProgress&, const std::function<void()>&) {}
}  // namespace corvane
