// Runs the built corvane-cli and captures what it prints.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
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

// As runCli, with standard output a terminal: a pseudo-terminal that
// passes the bytes through untranslated (no "\r\n" for "\n"), read until
// every process that had it open has closed it.
inline CliResult runCliOnTerminal(const std::string& arguments) {
  namespace fs = std::filesystem;
  const fs::path err = fs::temp_directory_path() / ("corvane-cli-tty-err-" + std::to_string(::getpid()));
  const std::string command = "'" + cliCommand() + "' " + arguments + " 2>'" + err.string() + "' </dev/null";
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("cannot open a pseudo-terminal");
  if (child == 0) {
    termios mode{};
    if (::tcgetattr(STDOUT_FILENO, &mode) == 0) {
      mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  CliResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      result.out.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the last writer has closed the terminal
    }
  }
  ::close(terminal);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = slurp(err);
  fs::remove(err);
  return result;
}

}  // namespace corvane::testing
