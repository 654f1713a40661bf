// Generation speed on a memory trained on a whole corpus: link searches with
// the largest budget the settings dialog offers (goal: well under 100 ms
// each) and 200-token walks (goal: microseconds).
// Usage: generation_bench CORPUS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/corpus_index.h"
#include "engine/generation.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/tokenizer.h"
#include "engine/training_run.h"
#include "engine/walk.h"
#include "persistence/corpus_reader.h"

using namespace corvane;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kLargestMaxSearch = 500000;
// benchWalks passes this to walkFrom. In benchWalkFigures it only appears in the printed line,
// since generateText is handed settings and options but no step count.
constexpr std::int32_t kWalkSteps = 200;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct LinkRequest {
  const char16_t* topic;
  const char16_t* target;
  std::int32_t linkOrder;
};

// The trained memory and what generation draws on; the random sources are
// seeded where repeatable text is needed.
struct GenerationBench {
  // Has to run before the other methods, which look words up and walk in the memory it fills. The
  // time printed covers reading and tokenizing the file as well as training.
  void trainOn(const std::string& file) {
    const auto start = Clock::now();
    memory.replaceCorpus(tokenizeToCorpus(readCorpusText(file)));
    runTraining(memory, trainingOptionsOf(settings));
    std::printf("trained %zu tokens in %.0f ms: %zu neurons, max order %d\n", memory.corpus().size(),
                millisecondsSince(start), memory.neurons.size(), memory.statistics().maxOrder);
  }

  // Counts through the callback form of searchLinks, one call per neuron taken, where
  // benchLinkSearch uses the form that returns the passages.
  std::size_t neuronsTaken(NeuronId topic, NeuronId target, std::int32_t linkOrder) {
    std::size_t taken = 0;
    searchLinks(memory, randomSources, topic, target, linkOrder, kLargestMaxSearch, settings.sentenceExtension,
                [&](NeuronId) { ++taken; });
    return taken;
  }

  void benchLinkSearch(const LinkRequest& request) {
    const NeuronId topic = memory.findWord(request.topic);
    const NeuronId target = memory.findWord(request.target);
    // A corpus without either word prints no line for this request, so fewer result lines than
    // requests is not an error.
    if (topic == kNoNeuron || target == kNoNeuron) return;

    // Odd, so that the sorted times have a middle one: with 5 runs, times[5 / 2] is times[2], with
    // two runs on either side.
    constexpr int kRuns = 5;
    std::vector<double> times;
    std::size_t passages = 0;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = Clock::now();
      // Overwritten by each run, so the count printed is that of the last one.
      passages = searchLinks(memory, randomSources, topic, target, request.linkOrder, kLargestMaxSearch,
                             settings.sentenceExtension)
                     .size();
      times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    // Narrows each UTF-16 unit to one char, which is right only for ASCII words like those main
    // asks for.
    const std::string topicText(request.topic, request.topic + std::char_traits<char16_t>::length(request.topic));
    const std::string targetText(request.target, request.target + std::char_traits<char16_t>::length(request.target));
    // The search that counts neurons runs here, after the timed ones, so its callback adds nothing
    // to the times.
    std::printf(
        "link search %-6s -> %-6s link order %d: %7zu neurons taken, %5zu passages, median %6.2f ms (max %6.2f)\n",
        topicText.c_str(), targetText.c_str(), request.linkOrder, neuronsTaken(topic, target, request.linkOrder),
        passages, times[kRuns / 2], times.back());
  }

  void benchWalks(bool adventurous) {
    constexpr int kWalks = 20000;
    std::size_t tokens = 0;
    const auto start = Clock::now();
    for (int walk = 0; walk < kWalks; ++walk) {
      // Start words are taken in turn and begin again when they run out: with 5000 word neurons,
      // walk 5000 starts from the first again and each serves 4 times. The remainder needs at
      // least one word neuron.
      const NeuronId from = memory.wordNeuronIds[static_cast<std::size_t>(walk) % memory.wordNeuronIds.size()];
      tokens += walkFrom(memory, randomSources, from, kWalkSteps, adventurous).size();
    }
    const double elapsed = millisecondsSince(start);
    // Milliseconds for all walks become microseconds for one: 100 ms over 20000 walks is 5 us.
    std::printf("walk of %d steps%s: %.2f us per walk (%.1f tokens on average)\n", kWalkSteps,
                adventurous ? ", adventurous" : "", elapsed * 1000.0 / kWalks, static_cast<double>(tokens) / kWalks);
  }

  // 200-token walks from the topic "the" as generateText writes them: plain,
  // with the tokens' orders, and with the orders and the copy figures.
  void benchWalkFigures(const CorpusIndex& index) {
    constexpr int kTexts = 2000;
    // Each variant adds work to the one before it, so the difference between two neighbouring
    // lines is the cost of what was added.
    const struct {
      const char* name;
      GenerationOptions options;
    } variants[] = {{"text only", {}},
                    {"with orders", {.orders = true}},
                    {"with orders and copy figures", {.orders = true, .corpus = &index}}};
    for (const auto& variant : variants) {
      // Every variant starts from the same random state, so that differences in time come from the
      // options and not from other draws.
      randomSources.seed(1);
      const auto start = Clock::now();
      for (int text = 0; text < kTexts; ++text)
        generateText(memory, randomSources, settings, u"the", u"", variant.options);
      std::printf("generateText, %d-step walk from \"the\", %s: %.1f us per text\n", kWalkSteps, variant.name,
                  millisecondsSince(start) * 1000.0 / kTexts);
    }
  }

  // How often a 200-token walk keeps to a limit on copied runs, and how many
  // walks generateText draws until one does.
  void benchCopyLimits(const CorpusIndex& index) {
    constexpr int kTexts = 500;
    for (const std::int32_t limit : {24, 40, 80}) {
      // Changes the settings the whole bench shares; the limit is lifted again after the loop.
      settings.maxCopiedRun = limit;
      randomSources.seed(1);
      int met = 0;
      std::size_t walks = 0, walksWhenMet = 0;
      const auto start = Clock::now();
      for (int text = 0; text < kTexts; ++text) {
        const GeneratedText result = generateText(memory, randomSources, settings, u"", u"", {.corpus = &index});
        // Walks of texts that never met the limit count here too, but not in walksWhenMet. Drawing
        // stops at the first walk that keeps to the limit, so met is also the number of such
        // walks: 400 texts met in 1000 walks gives 40 %.
        walks += result.drawn;
        if (result.copyLimitUnmet) continue;
        ++met;
        walksWhenMet += result.drawn;
      }
      // With no text met there is no average to take, and 0.0 is printed instead of dividing by
      // zero.
      std::printf("--max-copy %d: %.1f %% of single walks keep to it; %d of %d texts met it within %d walks, "
                  "%.2f walks each on average; %.2f ms per text\n",
                  limit, 100.0 * met / static_cast<double>(walks), met, kTexts, kCopyTries,
                  met ? static_cast<double>(walksWhenMet) / met : 0.0, millisecondsSince(start) / kTexts);
    }
    settings.maxCopiedRun = kNoCopyLimit;
  }

  Memory memory;
  Settings settings;
  RandomSources randomSources;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generation_bench CORPUS\n");
    return 2;
  }
  GenerationBench bench;
  bench.trainOn(argv[1]);
  // Seeds the link searches and, since nothing reseeds in between, both benchWalks calls too.
  // Reordering these calls changes what they draw.
  bench.randomSources.seed(1);
  for (const LinkRequest& request : {LinkRequest{u"God", u"light", 2}, LinkRequest{u"LORD", u"mercy", 2},
                                     LinkRequest{u"Jesus", u"love", 2}, LinkRequest{u"God", u"light", 1},
                                     LinkRequest{u"the", u"and", 1}})
    bench.benchLinkSearch(request);
  bench.benchWalks(false);
  bench.benchWalks(true);

  // The corpus is added before build, and build comes before the two benchmarks that read the
  // index. Neither counts the time spent here.
  CorpusIndex index;
  index.add(bench.memory.corpus());
  index.build();
  bench.benchWalkFigures(index);
  bench.benchCopyLimits(index);
  return 0;
}
