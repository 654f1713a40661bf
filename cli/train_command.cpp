#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace corvane::cli {

void registerTrainCommand(CLI::App&) {}

}  // namespace corvane::cli
