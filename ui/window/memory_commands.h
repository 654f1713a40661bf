// The commands that replace, save or change the memory and the corpus:
// Load Data..., Clear Data, Load Model..., Save Model..., Clear Model,
// Prune Model, Settings..., Memory Make-up... and files dropped on the
// window; and the question about unsaved changes that comes before the
// memory would be lost.
//
// Contract
// - Built, used and destroyed on the user-interface thread only; not used
//   while a training run owns the memory (the window turns the menus off),
//   save for askAboutChanges() and dropFiles(), which know about the run.
// - Every command ends with the window idle, before it tells how it went.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "engine/memory.h"
#include "engine/prune.h"

class GrowthChart;

namespace corvane {
class ModelSession;
}

namespace corvane::ui {

class RecentFiles;
class WindowShell;

class MemoryCommands {
 public:
  // `trainingRuns` tells whether a training run owns the memory now.
  MemoryCommands(WindowShell& shell, ModelSession& session, RecentFiles& recent, GrowthChart& chart,
                 std::function<bool()> trainingRuns);

  void loadData();
  // What Load Data... does once it has a path: a file that loads goes on
  // top of the recent corpora, one that does not is taken off them.
  void loadDataFrom(const wxString& path);
  void clearData();
  void loadModel();
  // As loadDataFrom, for memory files.
  void loadModelFrom(const wxString& path);
  // Save Model...: the chooser, then the save; whether the memory was saved.
  bool saveModel();
  void clearModel();
  void pruneModel();
  void editSettings();
  void showMakeup();
  // Files dropped on the window: a .mem file loads as a memory, anything
  // else as a corpus; refused during a training run and for more than one
  // file. Returns whether a file was taken.
  bool dropFiles(const wxArrayString& files);

  // What to do with a changed memory before `before` ("closing", ...)
  // would lose it; Discard when nothing would be lost.
  enum class UnsavedChoice { Save, Discard, Cancel };
  UnsavedChoice askAboutChanges(const wxString& before);

  // What Prune Model does once the user has confirmed; tests put a failing
  // one in its place.
  using Pruning = Memory (*)(const Memory&, std::int32_t minActivation);
  void usePruning(Pruning pruning) { pruning_ = pruning; }

 private:
  // Asks as above and saves when the user wants that; whether the memory
  // may go now.
  bool mayReplaceMemory(const wxString& before);
  // Replaces the memory with its pruned model and shows it, or tells why
  // it could not and keeps it.
  void pruneMemory(std::int32_t minActivation);
  Memory& memory();

  WindowShell& shell_;
  ModelSession& session_;
  RecentFiles& recent_;
  GrowthChart& chart_;
  std::function<bool()> trainingRuns_;
  Pruning pruning_ = &corvane::pruneModel;
};

}  // namespace corvane::ui
