// Small pieces the sub-commands share.
#pragma once

#include <string>

namespace corvane::cli {

// Loads a memory file into the Memory; throws CommandFailure naming the path.
void loadModelOrFail(const std::string& path);

// saveMemory(path) and checkSaveTarget(path, {}); a refusal or failure
// throws CommandFailure "cannot save model: ...".
void saveModelOrFail(const std::string& path);
void checkSaveTargetOrFail(const std::string& path);

}  // namespace corvane::cli
