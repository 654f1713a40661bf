// The corpus and memory commands of the Data and Memory menus: Clear Data,
// Load Model..., Save Model..., Clear Model, Prune Model.
#include <exception>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "persistence/memory_file.h"
#include "ui/growth_chart.h"
#include "ui/main_ui.h"
#include "ui/prompts.h"
#include "ui/wx_text.h"

namespace {

// A failed load or save is told in one box; what was loaded or saved before
// stays as it was.
wxString failureText(const wxString& action, const std::exception& error) {
  return " " + action + "\n\n " + corvane::ui::errorReason(error);
}

}  // namespace

void frameMain::OnClearData(wxCommandEvent&) {
  corvane::clearCorpus();
  RefreshInfo();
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
  showStatus("loading...");
  try {
    // Loading comes first because it may throw: the refresh, the chart and the recent list are
    // then skipped and control goes straight to the catch block.
    loadMemory(ui::nativePath(path));
    refreshStatistics();
    RefreshInfo();
    // The chart starts again from the size of the loaded memory, with the token count at 0.
    chartGrowth->startFrom(ui::growthPointOf(memory, 0));
    rememberRecent(recentMemories, path);
    ui::prompts().tell(" You can now Generate text", "Memory is loaded!");
  } catch (const std::exception& error) {
    // forgetRecent gets the path that failed, and the text it returns ends the message, so one box
    // tells both.
    ui::prompts().tell(failureText("The memory file could not be loaded; the memory is unchanged.", error) +
                           forgetRecent(recentMemories, path),
                       "Message");
  }
  showStatus("idle");
}

void frameMain::OnSaveModel(wxCommandEvent&) {
  using namespace corvane;
  // A single neuron counts as empty too, the same limit of two that OnGenerate applies.
  if (memory.neurons.size() < 2) {
    ui::prompts().tell("Model is Empty! Nothing to Save", "Message");
    return;
  }
  if (const std::optional<wxString> path = chooseFile(ui::kSaveMemoryFile)) {
    showStatus("saving...");
    try {
      saveMemory(ui::nativePath(*path));
      // Reached only when saveMemory has not thrown, so a failed save leaves the recent list
      // alone.
      rememberRecent(recentMemories, *path);
      ui::prompts().tell(" Memory Saving is Successful", "Memory is Saved to Disc!");
    } catch (const std::exception& error) {
      ui::prompts().tell(failureText("The memory could not be saved; no file was changed.", error), "Message");
    }
  }
  // Reached after a cancelled choice, a finished save and a failed one alike, since the catch
  // block does not return.
  showStatus("idle");
}

void frameMain::OnClearModel(wxCommandEvent&) {
  corvane::clearMemory();
  RefreshInfo();
  chartGrowth->restart();
  corvane::ui::prompts().tell(" Memory is now empty!", "Memory is cleared");
}

void frameMain::OnPruneModel(wxCommandEvent&) {
  // Only shows a message; the memory stays as it is.
  corvane::ui::prompts().tell("This feature does not exist for this version!", "Prune Memory");
}
