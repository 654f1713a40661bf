// The corpus and memory commands of the Data and Memory menus: Clear Data,
// Load Model..., Save Model..., Clear Model, Prune Model.
#include <exception>
#include <optional>
#include <utility>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "persistence/memory_file.h"
#include "ui/widgets/growth_chart.h"
#include "ui/window/main_window.h"
#include "ui/dialogs/prompts.h"
#include "ui/dialogs/prune_dialog.h"
#include "ui/widgets/wx_text.h"

namespace {

// A failed load or save is told in one box; what was loaded or saved before
// stays as it was.
wxString failureText(const wxString& action, const std::exception& error) {
  return " " + action + "\n\n " + corvane::ui::errorReason(error);
}

// The chosen name with ".mem" added when it has none and names no file yet,
// so that Load Model...'s chooser, which shows *.mem files only, lists it.
// The chooser asked before replacing the name as typed; a file the
// extension makes the target is asked about here. Nothing when the user
// keeps that file.
std::optional<wxString> memoryFileName(wxWindow* parent, const wxString& chosen) {
  wxFileName name(chosen);
  if (name.HasExt() || name.Exists()) return chosen;
  name.SetExt("mem");
  if (name.Exists() &&
      corvane::ui::prompts().ask(parent,
                                 " A file named \"" + name.GetFullName() + "\" already exists in \"" + name.GetPath() +
                                     "\".\n\n Replace it?",
                                 "Replace File", {"Replace", "Cancel"}) != 0)
    return std::nullopt;
  return name.GetFullPath();
}

// What a pruning took away and what it kept, in the info panel's figures.
wxString prunedText(const corvane::ui::GrowthPoint& before, const corvane::ui::GrowthPoint& after) {
  return wxString::Format(" %lld neurons and %lld links were removed;\n %lld neurons and %lld links remain.",
                          static_cast<long long>(before.neurons - after.neurons),
                          static_cast<long long>(before.links - after.links), static_cast<long long>(after.neurons),
                          static_cast<long long>(after.links));
}

}  // namespace

void frameMain::OnClearData(wxCommandEvent&) {
  session_.clearCorpus();
  corvane::ui::prompts().tell("Data Buffer Cleared", "Data Cleared");
}

void frameMain::OnLoadModel(wxCommandEvent&) {
  if (const std::optional<wxString> path = chooseFile(corvane::ui::kOpenMemoryFile))
    loadModelFrom(*path);  // ends with the status "idle"
  else
    showStatus("idle");
}

void frameMain::loadModelFrom(const wxString& path) {
  using namespace corvane;
  if (!mayReplaceMemory("loading another")) {
    showStatus("idle");
    return;
  }
  showStatus("loading...");
  setGaugeHeight(10);
  try {
    loadMemory(memory(), ui::nativePath(path), [this](int percent) { showProgress(percent); });
    session_.modelReplaced();
    chartGrowth->startFrom(ui::growthPointOf(memory(), 0));
    rememberRecent(recentMemories, path);
    showIdle();
    ui::prompts().tell(" You can now Generate text", "Memory is loaded!");
  } catch (const std::exception& error) {
    showIdle();
    ui::prompts().tell(failureText("The memory file could not be loaded; the memory is unchanged.", error) +
                           forgetRecent(recentMemories, path),
                       "Message");
  }
}

void frameMain::OnSaveModel(wxCommandEvent&) { saveModel(); }

bool frameMain::saveModel() {
  using namespace corvane;
  if (memory().neurons.size() < 2) {
    ui::prompts().tell("Model is Empty! Nothing to Save", "Message");
    return false;
  }
  std::optional<wxString> path = chooseFile(ui::kSaveMemoryFile);
  if (path) path = memoryFileName(this, *path);
  bool saved = false;
  if (path) {
    showStatus("saving...");
    try {
      saveMemory(memory(), ui::nativePath(*path));
      saved = true;
      session_.modelSaved();
      rememberRecent(recentMemories, *path);
      showIdle();
      ui::prompts().tell(" Memory Saving is Successful", "Memory is Saved to Disc!");
    } catch (const std::exception& error) {
      showIdle();
      ui::prompts().tell(failureText("The memory could not be saved; no file was changed.", error), "Message");
    }
  } else {
    showStatus("idle");
  }
  return saved;
}

frameMain::UnsavedChoice frameMain::askAboutChanges(const wxString& before) {
  using namespace corvane;
  // An empty memory has nothing to lose, and could not be saved either.
  // During a run the memory is the worker's, and changing: it is not read.
  const bool empty = !worker_.busy() && memory().neurons.size() < 2;
  if (!session_.changedSinceSaved() || empty) return UnsavedChoice::Discard;
  const std::u16string& name = memory().name();
  const wxString memoryName = name.empty() ? wxString("The memory") : "The memory \"" + ui::toWx(name) + "\"";
  const wxString text = " " + memoryName + " has changed since it was last saved.\n\n Save it before " + before + "?";
  switch (ui::prompts().ask(this, text, "Unsaved Memory", {"Save", "Discard", "Cancel"})) {
    case 0: return UnsavedChoice::Save;
    case 1: return UnsavedChoice::Discard;
    default: return UnsavedChoice::Cancel;
  }
}

bool frameMain::mayReplaceMemory(const wxString& before) {
  switch (askAboutChanges(before)) {
    case UnsavedChoice::Save: return saveModel();
    case UnsavedChoice::Discard: return true;
    case UnsavedChoice::Cancel: break;
  }
  return false;
}

void frameMain::OnClearModel(wxCommandEvent&) {
  if (!mayReplaceMemory("clearing it")) return;
  session_.clearModel();
  chartGrowth->restart();
  corvane::ui::prompts().tell(" Memory is now empty!", "Memory is cleared");
}

void frameMain::OnPruneModel(wxCommandEvent&) {
  if (memory().neurons.empty()) {
    corvane::ui::prompts().tell("Model is Empty! Nothing to Prune", "Message");
    return;
  }
  // The dialog counts at every activation before it shows: a pass over the
  // memory, a noticeable moment on a large one.
  std::optional<wxBusyCursor> counting(std::in_place);
  dlgPrune dialog(this, memory());
  counting.reset();
  if (dialog.ShowModal() == wxID_OK) pruneMemory(dialog.minActivation());
}

void frameMain::pruneMemory(std::int32_t minActivation) {
  using namespace corvane;
  showStatus("pruning...");
  try {
    std::optional<wxBusyCursor> pruningNow(std::in_place);
    // The pruned memory continues the chart at the tokens trained so far,
    // falling to its own figures: its growth is still the history of this
    // memory, and the next run goes on from there.
    const std::int64_t tokens = chartGrowth->series().tokensTrained();
    const ui::GrowthPoint before = ui::growthPointOf(memory(), tokens);
    Memory pruned = pruning_(memory(), minActivation);
    memory().replaceWith(pruned);
    session_.modelEdited();
    const ui::GrowthPoint after = ui::growthPointOf(memory(), tokens);
    chartGrowth->append({after});
    chartGrowth->showAll();
    pruningNow.reset();
    showIdle();
    ui::prompts().tell(prunedText(before, after), "Memory is pruned");
  } catch (const std::exception& error) {
    showIdle();
    ui::prompts().tell(failureText("The memory could not be pruned; the memory is unchanged.", error), "Message");
  }
}
