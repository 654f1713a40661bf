#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace corvane::cli {

void registerInfoCommand(CLI::App&) {}

}  // namespace corvane::cli
