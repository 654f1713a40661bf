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

void saveModelOrFail(const std::string& path) {
  saving([&] {
    if (saveMemory(path) < 0) throw CommandFailure("Model is Empty! Nothing to Save");
  });
}

void checkSaveTargetOrFail(const std::string& path) {
  saving([&] { checkSaveTarget(path, {}); });
}

}  // namespace corvane::cli
