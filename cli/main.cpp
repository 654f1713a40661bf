// corvane-cli: the engine without a window, for scripts, benchmarks and
// tests. Exit codes: 0 success, 1 runtime failure, 2 usage error.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <new>

#include "cli/commands.h"
#include "persistence/file_io.h"

namespace corvane::cli {
namespace {
int pendingExitCode = 0;

// A standard descriptor the caller closed would otherwise be handed to the
// next file opened, and text meant for stdout could land in a model file.
// Read-only /dev/null keeps the slot taken and still makes writes fail.
void occupyClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
}

int run(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "corvane-cli: out of memory; no file was changed\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvane-cli: " << e.what() << '\n';
    return 1;
  }
  return exitCode();
}

}  // namespace
void setExitCode(int code) { pendingExitCode = code; }
int exitCode() { return pendingExitCode; }
}  // namespace corvane::cli

// Text that never reaches its reader is lost output, a failure like any
// other: stdout goes through a buffer that throws on a failed write, and
// std::cout rethrows it where it is written, or here at the end.
int main(int argc, char** argv) {
  using namespace corvane::cli;
  occupyClosedStandardDescriptors();
  corvane::DescriptorWriteBuffer out(STDOUT_FILENO, "standard output");
  std::streambuf* const original = std::cout.rdbuf(&out);
  std::cout.exceptions(std::ios::badbit);
  std::cerr.tie(nullptr);  // reporting a failed stdout must not flush it again
  CLI::App app{"corvane-cli: train, inspect and generate from Corvane memories"};
  app.require_subcommand(1);
  // Wide enough for the longest option and its default ("--sentence-extension
  // INT=20"), so every description starts on its own column. Subcommands
  // share this formatter.
  app.get_formatter()->column_width(32);
  registerTrainCommand(app);
  registerInfoCommand(app);
  registerGenerateCommand(app);
  registerPruneCommand(app);
  int code = run(app, argc, argv);
  try {
    out.finish();
  } catch (const corvane::FileError& e) {
    std::cerr << "corvane-cli: " << e.what() << '\n';
    code = code != 0 ? code : 1;
  }
  std::cout.exceptions(std::ios::goodbit);
  std::cout.rdbuf(original);
  return code;
}
