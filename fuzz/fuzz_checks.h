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

// Decoding the bytes as a corpus file gives lines that end in line feeds;
// lower-casing keeps the length; the tokens join back to the text; training
// a batch of them leaves a model that writes a file that loads again.
std::string checkCorpusFile(std::string_view bytes);

}  // namespace corvane::fuzz
