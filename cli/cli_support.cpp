#include "cli/cli_support.h"

#include "cli/commands.h"
#include "persistence/memory_file.h"

namespace corvane::cli {

void loadModelOrFail(const std::string& path) {
  try {
    loadMemory(path);
  } catch (const MemoryFileError& e) {
    throw CommandFailure("cannot load model '" + path + "': " + e.what());
  }
}

}  // namespace corvane::cli
