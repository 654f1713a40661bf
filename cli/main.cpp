// corvane-cli: the engine without a window, for scripts, benchmarks and
// tests. Exit codes: 0 success, 1 runtime failure, 2 usage error.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "cli/commands.h"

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

// Text that never arrived is a failure, like any other lost output.
int checkStandardOutput(int exitCode) {
  errno = 0;
  std::cout.flush();
  const bool streamFailed = !std::cout;
  const int streamError = errno;
  const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
  if (!streamFailed && !flushFailed) return exitCode;
  if (streamError) errno = streamError;
  std::cerr << "corvane-cli: cannot write to standard output" << (errno ? std::string(": ") + std::strerror(errno) : "")
            << '\n';
  return exitCode != 0 ? exitCode : 1;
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

int main(int argc, char** argv) {
  using namespace corvane::cli;
  occupyClosedStandardDescriptors();
  CLI::App app{"corvane-cli: train, inspect and generate from Corvane memories"};
  app.require_subcommand(1);
  registerTrainCommand(app);
  registerInfoCommand(app);
  registerGenerateCommand(app);
  return checkStandardOutput(run(app, argc, argv));
}
