// corvane-cli: the engine without a window, for scripts, benchmarks and
// tests. Exit codes: 0 success, 1 runtime failure, 2 usage error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/commands.h"

namespace corvane::cli {
namespace {
int pendingExitCode = 0;
}
void setExitCode(int code) { pendingExitCode = code; }
int exitCode() { return pendingExitCode; }
}  // namespace corvane::cli

int main(int argc, char** argv) {
  using namespace corvane::cli;
  CLI::App app{"corvane-cli: train, inspect and generate from Corvane memories"};
  app.require_subcommand(1);
  // Wide enough for the longest option and its default ("--sentence-extension
  // INT=20"), so every description starts on its own column. Subcommands
  // share this formatter.
  app.get_formatter()->column_width(32);
  registerTrainCommand(app);
  registerInfoCommand(app);
  registerGenerateCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "corvane-cli: " << e.what() << '\n';
    return 1;
  }
  return exitCode();
}
