// Sub-commands of corvane-cli. Each registers itself on the application;
// its callback runs the command and reports a runtime failure by throwing
// CommandFailure (or any std::exception), which main() turns into one line
// on stderr and exit code 1. A command that reports a failure itself hands
// its exit code back through the CommandOutcome main() gives it.
#pragma once

#include <stdexcept>

namespace CLI {
class App;
}

namespace corvane {
class ModelSession;
}

namespace corvane::cli {

class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The exit code of a command that reported its failure itself (for example
// an unknown word after its status line); 0 when it succeeded.
struct CommandOutcome {
  int exitCode = 0;
};

// The commands that read or write a memory work on `session`'s.
void registerTrainCommand(CLI::App& app, ModelSession& session);
void registerInfoCommand(CLI::App& app, ModelSession& session);
void registerGenerateCommand(CLI::App& app, ModelSession& session, CommandOutcome& outcome);
void registerPruneCommand(CLI::App& app, ModelSession& session);
void registerCorpusCommand(CLI::App& app);
void registerScoreCommand(CLI::App& app, ModelSession& session);
void registerNextCommand(CLI::App& app, ModelSession& session);

}  // namespace corvane::cli
