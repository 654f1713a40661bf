/*
 * Loading and saving go through thin wrappers that turn the reader's or writer's own exception
 * into a CommandFailure worded for the user; other exception types pass through as they are. The
 * remaining functions are string work on their arguments alone: finding a misspelt name and
 * formatting text for output.
 */
#include "cli/cli_support.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "cli/commands.h"
#include "engine/edit_distance.h"
#include "engine/text_encoding.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"

namespace corvane::cli {

void loadModelOrFail(Memory& target, const std::string& path) {
  try {
    loadMemory(target, path);
  } catch (const MemoryFileError& e) {
    throw CommandFailure("cannot load model '" + path + "': " + e.what());
  }
}

void loadCorpusOrFail(Memory& target, const std::string& path, bool lowerCase) {
  try {
    loadCorpusFile(target, path, lowerCase);
  } catch (const CorpusReadError& e) {
    throw CommandFailure(e.what());
  }
}

Corpus readCorpusOrFail(const std::string& path, bool lowerCase) {
  try {
    return readCorpusFile(path, lowerCase).corpus;
  } catch (const CorpusReadError& e) {
    throw CommandFailure(e.what());
  }
}

std::string closeName(const std::string& given, const std::vector<std::string>& names) {
  // Two edits cover a swapped pair of letters; longer words may stray further.
  const std::size_t allowed = std::max<std::size_t>(2, given.size() / 3);
  BoundedEditDistance editDistance;
  std::string best;
  // Starting one above the limit means a name further away than `allowed` can't win, so `best`
  // stays empty. A 5-letter word allows 2 edits, a 12-letter one 4.
  std::size_t bestDistance = allowed + 1;
  for (const std::string& name : names)
    if (const std::size_t distance = editDistance(given, name, allowed);
        distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  return best;
}

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string quotedTokens(const std::u16string& text) {
  std::string out;
  // Bytewise tests work because UTF-8 writes non-ASCII characters with bytes of 0x80 and above
  // only.
  for (char c : utf16ToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\' || c == '"') out += std::string{'\\', c};
    else out += c;
  }
  return '"' + out + '"';
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  // Testing k == 0 first keeps a single name, which is also the last, free of " and ".
  for (std::size_t k = 0; k < names.size(); ++k)
    joined += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return joined;
}

namespace {

template <typename Step>
void saving(Step&& step) {
  try {
    step();
  } catch (const MemoryFileError& e) {
    throw CommandFailure(std::string("cannot save model: ") + e.what());
  }
}

}  // namespace

void saveModelOrFail(const Memory& m, const std::string& path, const std::vector<std::string>& inputs) {
  saving([&] {
    // This CommandFailure is no MemoryFileError, so it leaves saving() without the "cannot save
    // model: " prefix.
    if (saveMemory(m, path, inputs) < 0) throw CommandFailure("Model is Empty! Nothing to Save");
  });
}

void checkSaveTargetOrFail(const std::string& path, const std::vector<std::string>& inputs) {
  saving([&] { checkSaveTarget(path, inputs); });
}

}  // namespace corvane::cli
