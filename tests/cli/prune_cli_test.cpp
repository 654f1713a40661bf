// corvane-cli prune: what it writes is the engine's pruned model, saved as
// train saves; bad values and damaged models change no file.
#include "test_support.h"

#include "cli/cli_runner.h"
#include "engine/prune.h"
#include "persistence/memory_file.h"

namespace corvane {
namespace {

using testing::runCli;
using testing::slurp;

class PruneCliTest : public testing::EngineTest {
 protected:
  // Trains a new model before each test, since one of the tests overwrites the file. The base
  // fixture is set up first.
  void SetUp() override {
    EngineTest::SetUp();
    const auto train =
        runCli("train --name Genesis --threshold 1 --out " + model() + " '" + testing::genesisPath() + "'");
    ASSERT_EQ(train.exitCode, 0) << train.err;
  }
  std::string model() const { return folder_.file("g.mem"); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  testing::TestFolder folder_{"corvane-prune-cli"};
};

TEST_F(PruneCliTest, WritesTheEnginesPrunedModel) {
  // The folder's paths are passed without quotes, so they must contain no spaces.
  const auto pruned = runCli("prune --model " + model() + " --out " + file("p.mem") + " --min-activation 3");
  ASSERT_EQ(pruned.exitCode, 0) << pruned.err;

  loadMemory(memory, model());
  // The pruned model is a separate object. `memory` still holds the whole model for the "kept ...
  // of ..." check below, so it may be replaced only after that check.
  Memory expected = pruneModel(memory, 3);
  EXPECT_NE(pruned.out.find("kept " + std::to_string(expected.neurons.size()) + " of " +
                            std::to_string(memory.neurons.size()) + " neurons"),
            std::string::npos)
      << pruned.out;
  memory.replaceWith(expected);
  ASSERT_EQ(saveMemory(memory, file("expected.mem")), 1);
  // Comparing bytes covers the whole saved model, not just its neuron count. The `info` call then
  // shows that the name given in training has survived the pruning.
  EXPECT_EQ(slurp(file("p.mem")), slurp(file("expected.mem")));
  const auto info = runCli("info --model " + file("p.mem"));
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("model_name: Genesis\n"), std::string::npos) << info.out;

  // Over the file it read, as train may.
  EXPECT_EQ(runCli("prune --model " + model() + " --out " + model() + " --min-activation 3").exitCode, 0);
  // Both files come from the same trained model and the same minimum, so writing over the input
  // must give the same bytes as writing elsewhere.
  EXPECT_EQ(slurp(model()), slurp(file("p.mem")));
}

TEST_F(PruneCliTest, RefusesBadValuesAndDamagedModelsWritingNothing) {
  std::string damaged = slurp(model());
  // Losing a single byte at the end must be enough for the model to be refused.
  damaged.resize(damaged.size() - 1);
  std::ofstream(file("damaged.mem"), std::ios::binary) << damaged;
  // A minimum that is zero, negative, not a number or absent gives exit code 2; a model that is
  // damaged or not there gives 1.
  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"--model " + model() + " --min-activation 0", 2},
      {"--model " + model() + " --min-activation -3", 2},
      {"--model " + model() + " --min-activation two", 2},
      {"--model " + model(), 2},
      {"--model " + file("damaged.mem") + " --min-activation 2", 1},
      {"--model " + file("absent.mem") + " --min-activation 2", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = runCli("prune " + c.arguments + " --out " + file("out.mem"));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_FALSE(result.err.empty());
    // No row may create this file, so the check holds for each row by itself and not only for the
    // first.
    EXPECT_FALSE(std::filesystem::exists(file("out.mem")));
  }
}

}  // namespace
}  // namespace corvane
