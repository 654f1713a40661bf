// corvane-cli: the engine without a window, for scripts, benchmarks and
// tests. Exit codes: 0 success, 1 runtime failure, 2 usage error.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "engine/model_session.h"
#include "persistence/file_io.h"

namespace corvane::cli {
namespace {
// CLI11 answers a misspelt command with "A subcommand is required"; the
// command meant is more help. Only the first argument can be the command:
// the tool itself takes no option with a value.
bool refusedUnknownCommand(const CLI::App& app, int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  std::vector<std::string> commands;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) commands.push_back(command->get_name());
  const std::string given = argv[1];
  if (std::find(commands.begin(), commands.end(), given) != commands.end()) return false;
  std::cerr << "corvane-cli: unknown command '" << given << "'; ";
  if (const std::string meant = closeName(given, commands); !meant.empty())
    std::cerr << "did you mean '" << meant << "'?\n";
  else
    std::cerr << "the commands are " << joinedNames(commands) << "\n";
  std::cerr << "Run with --help for more information.\n";
  return true;
}

// "-x..." or "--x...": a letter after the dashes, not "-", "--", "--=x" or
// a negative number.
bool namesAnOption(const std::string& argument) {
  const std::size_t name = argument.rfind("--", 0) == 0 ? 2 : 1;
  return argument[0] == '-' && argument.size() > name && std::isalpha(static_cast<unsigned char>(argument[name])) != 0;
}

// CLI11 checks for missing options before it complains about arguments that
// nothing took, so a misspelt "--modle" came out as "--model is required".
// The unknown option is the cause, and the one meant is more help. Looked
// for where CLI11 left it, before the command or among the command's; what
// follows a "--" is no option.
bool refusedUnknownOption(const CLI::App& app, int argc, char** argv) {
  const std::vector<std::string> beforeMark(argv + 1, std::find_if(argv + 1, argv + argc, [](const char* argument) {
                                              return std::string(argument) == "--";
                                            }));
  std::vector<const CLI::App*> scopes{&app};
  for (const CLI::App* command : app.get_subcommands()) scopes.push_back(command);
  for (const CLI::App* scope : scopes)
    for (const std::string& argument : scope->remaining()) {
      if (!namesAnOption(argument) || std::find(beforeMark.begin(), beforeMark.end(), argument) == beforeMark.end())
        continue;
      const std::string given = argument.substr(0, argument.find('='));
      std::vector<std::string> names;
      for (const CLI::Option* option : scope->get_options())
        for (const std::string& name : option->get_lnames()) names.push_back(name);
      const std::string meant = closeName(given.substr(given.find_first_not_of('-')), names);
      std::cerr << "corvane-cli: unknown option '" << given << "'";
      if (!meant.empty()) std::cerr << "; did you mean '--" << meant << "'?";
      std::cerr << "\nRun with --help for more information.\n";
      return true;
    }
  return false;
}

int run(CLI::App& app, int argc, char** argv, const CommandOutcome& outcome) {
  if (refusedUnknownCommand(app, argc, argv)) return 2;
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (!refusedUnknownOption(app, argc, argv)) app.exit(e);
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "corvane-cli: out of memory; no file was changed\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvane-cli: " << e.what() << '\n';
    return 1;
  }
  return outcome.exitCode;
}

// The system takes back a loaded model's hundreds of megabytes at once when
// the process ends; handing them back block by block first (a heap block per
// token, the maps) takes longer than loading them did. Standard output is
// flushed by then, and nothing else is left to write. Sanitizer builds end
// the usual way, so that the leak check still sees every owner let go.
[[noreturn]] void endProcess(int code) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  std::exit(code);
#else
  std::_Exit(code);
#endif
}

}  // namespace
}  // namespace corvane::cli

// Text that never reaches its reader is lost output, a failure like any
// other: stdout goes through a buffer that throws on a failed write, and
// std::cout rethrows it where it is written, or here at the end.
int main(int argc, char** argv) {
  using namespace corvane::cli;
  prepareStandardStreams();
  corvane::DescriptorWriteBuffer out(standardOutputDescriptor(), "standard output");
  std::streambuf* const original = std::cout.rdbuf(&out);
  std::cout.exceptions(std::ios::badbit);
  std::cerr.tie(nullptr);  // reporting a failed stdout must not flush it again
  CLI::App app{"corvane-cli: train, inspect and generate from Corvane memories"};
  app.require_subcommand(1);
  // A path is never an option, also where it starts with a slash: the
  // same options on every platform.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", "corvane-cli " CORVANE_VERSION);
  // Wide enough for the longest option and its default ("--sentence-extension
  // INT=20"), so every description starts on its own column. Subcommands
  // share this formatter.
  app.get_formatter()->column_width(32);
  corvane::ModelSession session;
  registerTrainCommand(app, session);
  registerInfoCommand(app, session);
  CommandOutcome outcome;
  registerGenerateCommand(app, session, outcome);
  registerPruneCommand(app, session);
  registerCorpusCommand(app);
  registerScoreCommand(app, session);
  registerNextCommand(app, session);
  std::vector<std::string> arguments = utf8Arguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
  int code = run(app, static_cast<int>(utf8Argv.size()), utf8Argv.data(), outcome);
  try {
    out.finish();
  } catch (const corvane::FileError& e) {
    std::cerr << "corvane-cli: " << e.what() << '\n';
    code = code != 0 ? code : 1;
  }
  std::cout.exceptions(std::ios::goodbit);
  std::cout.rdbuf(original);
  endProcess(code);
}
