// Runs the built corvane-cli and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace corvane::testing {

struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& path) { return fileBytes(path); }

// The corvane-cli the tests run: the one built beside them, or the command
// CORVANE_CLI names (the Windows build under Wine, say).
inline std::string cliCommand() {
  const char* chosen = std::getenv("CORVANE_CLI");
  return chosen != nullptr && *chosen != '\0' ? chosen : CORVANE_CLI_PATH;
}

// `arguments` is appended to the command line as it stands (quote paths
// that need it); `environment` is put in front, e.g. "LC_ALL=C";
// `stdoutRedirection` replaces the capture of stdout, e.g. ">/dev/full".
inline CliResult runCli(const std::string& arguments, const std::string& environment = "",
                        const std::string& stdoutRedirection = "") {
  namespace fs = std::filesystem;
  const fs::path out = fs::temp_directory_path() / ("corvane-cli-out-" + std::to_string(::getpid()));
  const fs::path err = fs::temp_directory_path() / ("corvane-cli-err-" + std::to_string(::getpid()));
  const std::string stdoutTarget = stdoutRedirection.empty() ? ">'" + out.string() + "'" : stdoutRedirection;
  const std::string command = environment + " '" + cliCommand() + "' " + arguments + " " +
                              stdoutTarget + " 2>'" + err.string() + "' </dev/null";
  const int status = std::system(command.c_str());
  CliResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out);
  result.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return result;
}

}  // namespace corvane::testing
