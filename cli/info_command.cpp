// corvane-cli info: the info panel's figures for a memory file.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "engine/text_encoding.h"
#include "engine/statistics.h"

namespace corvane::cli {

void registerInfoCommand(CLI::App& app) {
  auto model = std::make_shared<std::string>();
  CLI::App* info = app.add_subcommand("info", "Print the statistics of a memory file");
  info->add_option("--model", *model, "Memory file to inspect")->required();
  info->callback([model] {
    loadModelOrFail(*model);
    refreshStatistics();
    const MemoryInfoMap texts = memoryInfo();
    for (const char16_t* key : kInfoKeys) std::cout << utf16ToUtf8(key) << ": " << utf16ToUtf8(texts.at(key)) << '\n';
  });
}

}  // namespace corvane::cli
