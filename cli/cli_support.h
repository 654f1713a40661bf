// Small pieces the sub-commands share.
#pragma once

#include <string>
#include <vector>

#include "engine/memory.h"

namespace corvane::cli {

// Loads a memory file into `target`; throws CommandFailure naming the path.
void loadModelOrFail(Memory& target, const std::string& path);

// Loads a corpus file as `target`'s corpus; throws CommandFailure with the reason.
void loadCorpusOrFail(Memory& target, const std::string& path, bool lowerCase);

// Reads a corpus file as loadCorpusOrFail does, for other uses than training.
Corpus readCorpusOrFail(const std::string& path, bool lowerCase);

// The name among `names` that `given` most likely misspells (fewest edits,
// the first of equals), or "" when none is close enough to be meant.
std::string closeName(const std::string& given, const std::vector<std::string>& names);

// `utf8` as a JSON string, quoted and escaped.
std::string jsonString(const std::string& utf8);

// Tokens joined, in double quotes with \n, \r, \t, \" and \\ escaped:
// tokens may be spaces, tabs or line breaks, and escaping them keeps one
// entry per line and makes the spaces visible between the quotes.
std::string quotedTokens(const std::u16string& text);

// "a, b and c".
std::string joinedNames(const std::vector<std::string>& names);

// saveMemory(path, inputs) and checkSaveTarget(path, inputs), where `inputs`
// are the files the model was made from; a refusal or failure throws
// CommandFailure "cannot save model: ...".
void saveModelOrFail(const Memory& m, const std::string& path, const std::vector<std::string>& inputs = {});
void checkSaveTargetOrFail(const std::string& path, const std::vector<std::string>& inputs = {});

}  // namespace corvane::cli
