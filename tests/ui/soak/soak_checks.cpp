/*
 * Compares what the window told, showed and wrote during a step with what the engine and the disk
 * hold, and hands each difference to walk.fail(). The messages are paired with their files first,
 * because the set of written paths that comes out of it decides which changed files checkFiles()
 * excuses. Checks that read the memory come last and are left out while a training run is on. What
 * must survive from one step to the next, such as saved figures, the last checked shape and the
 * first resident size, is kept in the Walk.
 */
#include "soak_checks.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <set>

#include "engine/memory_check.h"
#include "engine/statistics.h"
#include "persistence/memory_file.h"
#include "soak_diagnostics.h"
#include "soak_walk.h"
#include "ui/widgets/wx_text.h"

// Hands the AddressSanitizer's quarantine and caches back to the system;
// present only in sanitized builds.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace corvane::soak {

namespace fs = std::filesystem;

namespace {

std::string quoted(const wxString& text) { return "\"" + text.utf8_string() + "\""; }

std::string named(const FileChoice& file) { return file.label + " " + file.path.string(); }

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Reports at most one of the two times, the answer before the settling. A time of exactly
// kAnswerSeconds still passes.
void checkAnswerTimes(Walk& walk) {
  const StepTimes& times = walk.times();
  if (times.answer > kAnswerSeconds)
    walk.fail(format("the window did not answer for %.1f s", times.answer));
  else if (times.settle > kAnswerSeconds)
    walk.fail(format("the window took %.1f s to become idle", times.settle));
}

// Taking the diagnostics empties their list, so a complaint is charged to one step only. Just the
// first is quoted: three complaints end in "(and 2 more)".
void checkDiagnostics(Walk& walk) {
  const std::vector<std::string> said = takeDiagnostics();
  if (said.empty()) return;
  std::string what = "the toolkit complained: " + said.front();
  if (said.size() > 1) what += " (and " + std::to_string(said.size() - 1) + " more)";
  walk.fail(what);
}

// Where a save of the chosen name writes: a name without an extension
// gets ".mem" (memory_commands.cpp).
fs::path savedPath(const fs::path& chosen) {
  // Any extension counts, so "run.1" stays as it is while "run" becomes "run.mem".
  if (chosen.has_extension()) return chosen;
  fs::path withExtension = chosen;
  withExtension += ".mem";
  return withExtension;
}

// Pairs every file the window was given with the message that told its
// outcome; returns the files a successful save or export wrote.
std::set<fs::path> checkMessages(Walk& walk, const std::vector<PromptEvent>& events) {
  struct Given {
    FileChoice file;
    // A load of a memory that an unsaved memory held back gets no message.
    bool mayGoUntold = false;
  };
  // One queue for each purpose, oldest file first: a result message answers the file that has
  // waited longest for that purpose, whatever other purposes have going on.
  std::map<Purpose, std::deque<Given>> given;
  std::set<fs::path> written;
  for (const PromptEvent& event : events) {
    if (event.kind == PromptEvent::Kind::Chose) {
      if (event.file) given[event.purpose].push_back({*event.file});
      continue;
    }
    if (event.kind == PromptEvent::Kind::Asked) {
      if (event.caption == "Unsaved Memory")
        for (Given& load : given[Purpose::LoadMemory]) load.mayGoUntold = true;
      // The user kept the file the extension would have replaced: no save.
      if (event.caption == "Replace File" && event.answer == "Cancel") {
        // The question belongs to the newest save, so that one leaves from the back: with A and B
        // waiting, Cancel drops B, and A still needs its message.
        if (given[Purpose::SaveMemory].empty())
          walk.fail("the window asked about replacing a file with no save going on");
        else
          given[Purpose::SaveMemory].pop_back();
      }
      continue;
    }
    const std::optional<ResultMessage> result = resultMessage(event.text);
    // Text that is no result message settles nothing and leaves the queues alone.
    if (!result) continue;
    std::deque<Given>& waiting = given[result->purpose];
    if (waiting.empty()) {
      walk.fail(std::string("the window told ") + quoted(event.text) + " with no " + purposeName(result->purpose) +
                " going on");
      continue;
    }
    // Copied, since pop_front() destroys the entry while the checks below still need the file.
    const FileChoice file = waiting.front().file;
    waiting.pop_front();
    const bool success = result->result == Result::Success;
    if (success && file.expect == Expect::Refused)
      walk.fail("the " + std::string(purposeName(result->purpose)) + " of the " + named(file) +
                " was told as a success: " + quoted(event.text));
    else if (!success && file.expect == Expect::Works)
      walk.fail("the " + std::string(purposeName(result->purpose)) + " of the " + named(file) +
                " failed: " + quoted(event.text));
    // A failed save or export adds no path to the written set, so a file it changed all the same
    // is caught by checkFiles().
    if (!success) continue;
    switch (result->purpose) {
      case Purpose::SaveMemory:
        // Remembered under the name really written, extension included; a later load finds the
        // figures only by that path.
        written.insert(savedPath(file.path));
        walk.rememberSaved(savedPath(file.path), *event.figures);
        break;
      case Purpose::Export:
        // Unlike a save, an export is expected at the very path chosen, with nothing appended.
        written.insert(file.path);
        break;
      case Purpose::LoadMemory:
        // Only files the walk itself saved have figures to compare with; any other load ends here
        // without a comparison.
        if (auto saved = walk.savedFigures().find(file.path); saved != walk.savedFigures().end())
          if (!(saved->second == *event.figures))
            walk.fail("the memory saved as " + file.path.string() + " loaded back as " + describe(*event.figures) +
                      "; it was saved as " + describe(saved->second));
        break;
      case Purpose::LoadCorpus:
        break;
    }
  }
  // Whatever still waits after the last event was never answered, which is a failure unless the
  // unsaved memory question excused it.
  for (const auto& [purpose, waiting] : given)
    for (const Given& left : waiting)
      if (!left.mayGoUntold)
        walk.fail(std::string("nothing told the outcome of the ") + purposeName(purpose) + " of the " +
                  named(left.file));
  return written;
}

std::string describe(const FileSignature& signature) {
  if (!signature.exists) return "none";
  return std::to_string(signature.size) + " bytes, inode " + std::to_string(signature.inode);
}

// Reports the first file that differs between the snapshot before the step and one taken now,
// leaving out the paths in the written set.
void checkFiles(Walk& walk, const std::set<fs::path>& written) {
  const std::map<fs::path, FileSignature> after = snapshotOf(walk.files().watchedFolders());
  std::map<fs::path, FileSignature> all = walk.filesBefore();
  // Makes the union of both snapshots, so that a deleted file is visited as well as a new one.
  // Only the keys matter; the signatures are looked up again below.
  all.insert(after.begin(), after.end());
  for (const auto& [path, unused] : all) {
    const auto before = walk.filesBefore().find(path);
    const auto now = after.find(path);
    // A path missing from a snapshot gets a default signature, which lets creation and deletion
    // show up as a change like any other.
    const FileSignature was = before == walk.filesBefore().end() ? FileSignature{} : before->second;
    const FileSignature is = now == after.end() ? FileSignature{} : now->second;
    if (was == is || written.count(path) > 0) continue;
    walk.fail(path.string() + " changed though nothing was saved or exported to it (was " + describe(was) + ", is " +
              describe(is) + ")");
    return;
  }
}

// Hashes the fixtures' contents, so it doesn't depend on the signatures checkFiles() compares. It
// stops at the first changed file.
void checkFixtureContents(Walk& walk) {
  for (const auto& [path, hash] : walk.files().fixtureHashes())
    if (contentHash(path) != hash) {
      walk.fail("the fixture " + path.string() + " changed");
      return;
    }
}

// Widens the digits one by one, which is enough because digits and the minus sign are ASCII: -12
// gives u"-12", with no grouping.
std::u16string decimal(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return {digits.begin(), digits.end()};
}

// What the info panel must show for the memory as the engine counts it now.
std::map<std::u16string, std::u16string> expectedInfo(const Memory& memory) {
  const PanelFigures figures = panelFigures(memory);
  const Statistics& s = figures.statistics;
  return {{u"model_name", memory.name()},
          {u"total_node", decimal(s.neuronCount)},
          {u"total_cons", decimal(figures.connections)},
          {u"avg_ftop", decimal(s.avgConnection)},
          {u"avg_count", decimal(s.avgActivation)},
          {u"avg_thresh", decimal(s.avgOrder)},
          {u"max_thresh", decimal(s.maxOrder)},
          {u"mem_size", decimal(figures.megabytesOnRam) + u" MB"},
          {u"data_load", decimal(static_cast<std::int64_t>(memory.corpus().size()))}};
}

// Compares the labels as text, so a figure that is right but written differently, say with a
// separator, fails too. The first wrong label ends the check.
void checkInfoPanel(Walk& walk) {
  for (const auto& [key, text] : expectedInfo(walk.memory())) {
    // What the label shows: mnemonics taken out, as they are drawn.
    const wxString shown = walk.view().infoLabel(key).GetLabelText();
    if (shown != ui::toWx(text)) {
      walk.fail("the info panel shows " + ui::toWx(key).utf8_string() + " = " + quoted(shown) + ", the engine has " +
                quoted(ui::toWx(text)));
      return;
    }
  }
}

void checkDerivedState(Walk& walk) {
  const StatisticTotals& totals = walk.memory().totals();
  // A cheap key for the memory's state, such as "3/120/45/300/900/240" for generation 3 with 120
  // neurons. The full comparison below runs only when this key differs from the last one checked.
  const std::string shape = std::to_string(walk.memory().generation()) + "/" + std::to_string(walk.memory().neurons.size()) + "/" +
                            std::to_string(walk.memory().vocabulary.size()) + "/" + std::to_string(totals.linkCount) + "/" +
                            std::to_string(totals.activationSum) + "/" + std::to_string(totals.orderSum);
  if (shape == walk.checkedModel) return;
  // Stored before the comparison, so one mismatch is reported once and not again on each step that
  // leaves the shape alone.
  walk.checkedModel = shape;
  if (const std::string mismatch = derivedStateMismatch(walk.memory()); !mismatch.empty())
    walk.fail("the memory's derived state is not whole: " + mismatch);
}

// Does nothing except on a step that cleared everything for measuring. The first such step sets
// the base, and later ones are held against it.
void checkResident(Walk& walk) {
  if (!walk.clearedForMeasure()) return;
  // A memory still holding data would make the size meaningless, so this fails first and takes no
  // measurement.
  if (!walk.memory().neurons.empty() || !walk.memory().corpus().empty()) {
    walk.fail("clearing everything left " + std::to_string(walk.memory().neurons.size()) + " neurons and " +
              std::to_string(walk.memory().corpus().size()) + " corpus tokens");
    return;
  }
  const std::size_t resident = residentBytes();
  if (!walk.residentAt100) {
    walk.residentAt100 = resident;
    return;
  }
  walk.residentAt1000 = resident;
  // With a base of 200,000,000 bytes, 300,000,000 still passes and 301,000,000 fails.
  if (static_cast<double>(resident) > 1.5 * static_cast<double>(*walk.residentAt100))
    walk.fail("the resident size after clearing grew from " + std::to_string(*walk.residentAt100 / 1000000) +
              " MB after step 100 to " + std::to_string(resident / 1000000) + " MB after step 1000");
}

}  // namespace

void checkStep(Walk& walk, const std::vector<PromptEvent>& events) {
  checkAnswerTimes(walk);
  checkDiagnostics(walk);
  checkFiles(walk, checkMessages(walk, events));
  // Reading each fixture whole is kept to steps 50, 100, 150 and so on; checkAtEnd() covers the
  // steps after the last of these.
  if (walk.step() % 50 == 0) checkFixtureContents(walk);
  // During a run the memory is the worker's; the panel shows its reports.
  if (walk.trainingRuns()) return;
  checkInfoPanel(walk);
  checkDerivedState(walk);
  checkResident(walk);
}

// Loads each saved file into a fresh Memory, so neither the walk's own memory nor the file before
// it can affect the figures. The first file that fails ends the check.
void checkAtEnd(Walk& walk) {
  checkFixtureContents(walk);
  for (const auto& [path, figures] : walk.savedFigures()) {
    Memory memory;
    try {
      loadMemory(memory, path.string());
    } catch (const std::exception& error) {
      walk.fail("the memory the walk saved as " + path.string() + " does not load: " + error.what());
      return;
    }
    if (!(figuresOf(memory) == figures)) {
      walk.fail("the memory saved as " + path.string() + " loads as " + describe(figuresOf(memory)) +
                "; it was saved as " + describe(figures));
      return;
    }
  }
  // Comes last so that complaints made since the last step, the loading above included, are still
  // reported.
  checkDiagnostics(walk);
}

std::size_t residentBytes() {
  // The weak symbol is null in a build without the sanitizer, hence the test before the call.
  if (__sanitizer_purge_allocator != nullptr) __sanitizer_purge_allocator();
  ::malloc_trim(0);
  // The second field of statm is the resident size in pages: 25,600 pages of 4,096 bytes give
  // 104,857,600. If the file can't be read the result is 0.
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Takes the number after "VmHWM:", which is in units of 1,024 bytes: "VmHWM: 204800 kB" gives
// 209,715,200. stoull() skips the blanks before it and stops at the unit. Without such a line the
// result is 0.
std::size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

}  // namespace corvane::soak
