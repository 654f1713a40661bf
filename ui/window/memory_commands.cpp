#include "ui/window/memory_commands.h"

#include <exception>
#include <optional>
#include <utility>

#include <wx/filename.h>
#include <wx/utils.h>

#include "engine/model_session.h"
#include "engine/statistics.h"
#include "persistence/corpus_reader.h"
#include "persistence/memory_file.h"
#include "ui/dialogs/memory_makeup_dialog.h"
#include "ui/dialogs/prompts.h"
#include "ui/dialogs/prune_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/widgets/growth_chart.h"
#include "ui/widgets/wx_text.h"
#include "ui/window/recent_files.h"
#include "ui/window/window_shell.h"

namespace corvane::ui {

namespace {

// A failed load or save is told in one box; what was loaded or saved before
// stays as it was.
wxString failureText(const wxString& action, const std::exception& error) {
  return " " + action + "\n\n " + errorReason(error);
}

// The chosen name with ".mem" added when it has none and names no file yet,
// so that Load Model...'s chooser, which shows *.mem files only, lists it.
// The chooser asked before replacing the name as typed; a file the
// extension makes the target is asked about here. Nothing when the user
// keeps that file.
std::optional<wxString> memoryFileName(WindowShell& shell, const wxString& chosen) {
  wxFileName name(chosen);
  if (name.HasExt() || name.Exists()) return chosen;
  name.SetExt("mem");
  if (name.Exists() &&
      shell.prompts().ask(&shell.dialogParent(),
                          " A file named \"" + name.GetFullName() + "\" already exists in \"" + name.GetPath() +
                              "\".\n\n Replace it?",
                          "Replace File", {"Replace", "Cancel"}) != 0)
    return std::nullopt;
  return name.GetFullPath();
}

// What a pruning took away and what it kept, in the info panel's figures.
wxString prunedText(const GrowthPoint& before, const GrowthPoint& after) {
  return wxString::Format(" %lld neurons and %lld links were removed;\n %lld neurons and %lld links remain.",
                          static_cast<long long>(before.neurons - after.neurons),
                          static_cast<long long>(before.links - after.links), static_cast<long long>(after.neurons),
                          static_cast<long long>(after.links));
}

bool isMemoryFile(const wxString& path) { return wxFileName(path).GetExt().IsSameAs("mem", false); }

}  // namespace

MemoryCommands::MemoryCommands(WindowShell& shell, ModelSession& session, RecentFiles& recent, GrowthChart& chart,
                               std::function<bool()> trainingRuns)
    : shell_(shell), session_(session), recent_(recent), chart_(chart), trainingRuns_(std::move(trainingRuns)) {}

Memory& MemoryCommands::memory() { return session_.memory(); }

void MemoryCommands::loadData() {
  const std::optional<wxString> path = recent_.choose(kOpenTextFile);
  if (!path) {
    shell_.prompts().tell("Data is Not Loaded!", "Message");
    return;
  }
  loadDataFrom(*path);
}

void MemoryCommands::loadDataFrom(const wxString& path) {
  shell_.showProgress(0);
  shell_.showStatus("loading...");
  std::optional<wxString> failure;
  try {
    // The reader reports after every megabyte or so; the gauge (and the
    // window with it) is redrawn only when its percentage changes, which
    // keeps the cost of drawing well below the cost of reading.
    auto onLine = [this](std::size_t done, std::size_t total) {
      shell_.showProgress(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100));
    };
    loadCorpusFile(memory(), nativePath(path), session_.settings().lowerCase, onLine,
                   [this] { shell_.showStatus("finalizing..."); });
  } catch (const std::exception& error) {  // unreadable, too large, or out of memory
    failure = "Couldn't Open Load the File!\n\n " + errorReason(error) + recent_.forget(RecentList::Corpora, path);
  }
  if (!failure) session_.corpusReplaced();
  shell_.showIdle();
  if (failure) {
    shell_.prompts().tell(*failure, "Message");
    return;
  }
  recent_.remember(RecentList::Corpora, path);
  shell_.prompts().tell("Data Loaded Successfully!", "Message");
}

void MemoryCommands::clearData() {
  session_.clearCorpus();
  shell_.prompts().tell("Data Buffer Cleared", "Data Cleared");
}

void MemoryCommands::loadModel() {
  if (const std::optional<wxString> path = recent_.choose(kOpenMemoryFile))
    loadModelFrom(*path);  // ends with the status "idle"
  else
    shell_.showStatus("idle");
}

void MemoryCommands::loadModelFrom(const wxString& path) {
  if (!mayReplaceMemory("loading another")) {
    shell_.showStatus("idle");
    return;
  }
  shell_.showStatus("loading...");
  shell_.showProgress(0);
  try {
    loadMemory(memory(), nativePath(path), [this](int percent) { shell_.showProgress(percent); });
    session_.modelReplaced();
    chart_.startFrom(growthPointOf(memory(), 0));
    recent_.remember(RecentList::Memories, path);
    shell_.showIdle();
    shell_.prompts().tell(" You can now Generate text", "Memory is loaded!");
  } catch (const std::exception& error) {
    shell_.showIdle();
    shell_.prompts().tell(failureText("The memory file could not be loaded; the memory is unchanged.", error) +
                              recent_.forget(RecentList::Memories, path),
                          "Message");
  }
}

bool MemoryCommands::saveModel() {
  if (!memory().trained()) {
    shell_.prompts().tell("Model is Empty! Nothing to Save", "Message");
    return false;
  }
  std::optional<wxString> path = recent_.choose(kSaveMemoryFile);
  if (path) path = memoryFileName(shell_, *path);
  if (!path) {
    shell_.showStatus("idle");
    return false;
  }
  shell_.showStatus("saving...");
  try {
    saveMemory(memory(), nativePath(*path));
    session_.modelSaved();
    recent_.remember(RecentList::Memories, *path);
    shell_.showIdle();
    shell_.prompts().tell(" Memory Saving is Successful", "Memory is Saved to Disc!");
    return true;
  } catch (const std::exception& error) {
    shell_.showIdle();
    shell_.prompts().tell(failureText("The memory could not be saved; no file was changed.", error), "Message");
    return false;
  }
}

MemoryCommands::UnsavedChoice MemoryCommands::askAboutChanges(const wxString& before) {
  // An empty memory has nothing to lose, and could not be saved either.
  // During a run the memory is the worker's, and changing: it is not read.
  const bool empty = !trainingRuns_() && !memory().trained();
  if (!session_.changedSinceSaved() || empty) return UnsavedChoice::Discard;
  const std::u16string& name = memory().name();
  const wxString memoryName = name.empty() ? wxString("The memory") : "The memory \"" + toWx(name) + "\"";
  const wxString text = " " + memoryName + " has changed since it was last saved.\n\n Save it before " + before + "?";
  switch (shell_.prompts().ask(&shell_.dialogParent(), text, "Unsaved Memory", {"Save", "Discard", "Cancel"})) {
    case 0: return UnsavedChoice::Save;
    case 1: return UnsavedChoice::Discard;
    default: return UnsavedChoice::Cancel;
  }
}

bool MemoryCommands::mayReplaceMemory(const wxString& before) {
  switch (askAboutChanges(before)) {
    case UnsavedChoice::Save: return saveModel();
    case UnsavedChoice::Discard: return true;
    case UnsavedChoice::Cancel: break;
  }
  return false;
}

void MemoryCommands::clearModel() {
  if (!mayReplaceMemory("clearing it")) return;
  session_.clearModel();
  chart_.restart();
  shell_.prompts().tell(" Memory is now empty!", "Memory is cleared");
}

void MemoryCommands::pruneModel() {
  if (!memory().trained()) {
    shell_.prompts().tell("Model is Empty! Nothing to Prune", "Message");
    return;
  }
  // The dialog counts at every activation before it shows: a pass over the
  // memory, a noticeable moment on a large one.
  std::optional<wxBusyCursor> counting(std::in_place);
  dlgPrune dialog(&shell_.dialogParent(), memory());
  counting.reset();
  if (dialog.ShowModal() == wxID_OK) pruneMemory(dialog.minActivation());
}

void MemoryCommands::pruneMemory(std::int32_t minActivation) {
  shell_.showStatus("pruning...");
  try {
    std::optional<wxBusyCursor> pruningNow(std::in_place);
    // The pruned memory continues the chart at the tokens trained so far,
    // falling to its own figures: its growth is still the history of this
    // memory, and the next run goes on from there.
    const std::int64_t tokens = chart_.series().tokensTrained();
    const GrowthPoint before = growthPointOf(memory(), tokens);
    Memory pruned = pruning_(memory(), minActivation);
    memory().replaceWith(pruned);
    session_.modelEdited();
    const GrowthPoint after = growthPointOf(memory(), tokens);
    chart_.append({after});
    chart_.showAll();
    pruningNow.reset();
    shell_.showIdle();
    shell_.prompts().tell(prunedText(before, after), "Memory is pruned");
  } catch (const std::exception& error) {
    shell_.showIdle();
    shell_.prompts().tell(failureText("The memory could not be pruned; the memory is unchanged.", error), "Message");
  }
}

void MemoryCommands::editSettings() {
  dlgGenerate dialog(&shell_.dialogParent(), wxID_ANY, "Generate Settings", wxDefaultPosition, wxSize(400, -1),
                     memory().name());
  dialog.Layout();
  dialog.Fit();
  // Centred again now that fitting has given the dialog its final height.
  dialog.Centre(wxBOTH);
  dialog.putIntoControls(session_.settings());
  if (dialog.ShowModal() != -1) return;  // not OK
  session_.settings() = dialog.fromControls();
  shell_.rememberedStateChanged();
  if (const std::u16string name = dialog.modelName(); name != memory().name()) {
    memory().rename(name);
    session_.modelEdited();
  }
}

void MemoryCommands::showMakeup() {
  dlgMemoryMakeup dialog(&shell_.dialogParent(), orderHistogram(memory()), memory().statistics().neuronCount,
                         mostActivated(memory(), dlgMemoryMakeup::kTopCount));
  dialog.ShowModal();
}

bool MemoryCommands::dropFiles(const wxArrayString& files) {
  // The menus are off during a run for the same reason: the worker owns the
  // memory and the corpus until it ends.
  if (trainingRuns_()) {
    shell_.prompts().tell("A training run is active: stop it before loading a file.", "Message");
    return false;
  }
  if (files.size() != 1) {
    shell_.prompts().tell("Drop one file at a time: a .mem memory file or a text corpus.", "Message");
    return false;
  }
  if (isMemoryFile(files[0]))
    loadModelFrom(files[0]);
  else
    loadDataFrom(files[0]);
  return true;
}

}  // namespace corvane::ui
