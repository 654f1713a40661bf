#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace corvane::cli {

void registerGenerateCommand(CLI::App&) {}

}  // namespace corvane::cli
