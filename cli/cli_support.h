// Small pieces the sub-commands share.
#pragma once

#include <string>

namespace corvane::cli {

// UTF-16 <-> UTF-8 for arguments and output (invalid input becomes U+FFFD).
std::u16string fromUtf8(const std::string& text);
std::string toUtf8(const std::u16string& text);

// Loads a memory file into the Memory; throws CommandFailure naming the path.
void loadModelOrFail(const std::string& path);

}  // namespace corvane::cli
