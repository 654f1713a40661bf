// Sub-commands of corvane-cli. Each registers itself on the application;
// its callback runs the command and reports a runtime failure by throwing
// CommandFailure (or any std::exception), which main() turns into one line
// on stderr and exit code 1.
#pragma once

#include <stdexcept>

namespace CLI {
class App;
}

namespace corvane::cli {

class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Exit code a command may set for a failure it already reported itself
// (for example an unknown word after its status line).
void setExitCode(int code);
int exitCode();

void registerTrainCommand(CLI::App& app);
void registerInfoCommand(CLI::App& app);
void registerGenerateCommand(CLI::App& app);
void registerPruneCommand(CLI::App& app);
void registerCorpusCommand(CLI::App& app);

}  // namespace corvane::cli
