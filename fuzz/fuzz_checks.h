// What must hold for any input the fuzz targets are given. Shared by the
// libFuzzer targets and by the test that replays the seed corpus and every
// input a fuzzer ever crashed on.
//
// Each check starts from a fresh engine and returns "" when everything held,
// otherwise what went wrong. A crash, a sanitizer report or a hang is a
// failure too; the fuzz targets catch those.
#pragma once

#include <string>
#include <string_view>

namespace corvane::fuzz {

// Loading the bytes as a memory file either is refused and leaves the
// loaded model untouched, or succeeds; then a walk, a link search and one
// trained batch finish, and the model writes a file that loads again.
std::string checkMemoryFile(std::string_view bytes);

// Reading the bytes as a corpus file, lower-cased or not, gives the tokens,
// types (in order of first appearance), line count or refusal that the
// reference reader (corpus_reader_reference.h) gives.
std::string compareWithReference(std::string_view bytes, bool lowerCase);

// compareWithReference both ways; the decoded text ends in a line feed and
// its tokens join back to it; training a batch of them leaves a model that
// writes a file that loads again.
std::string checkCorpusFile(std::string_view bytes);

}  // namespace corvane::fuzz
