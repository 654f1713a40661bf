// The memory in use, the settings it is trained and generated with, and
// whether it changed since it matched a file. The window and the
// command-line tool each own one. Whoever shows the model or its corpus
// listens for changes instead of being told by each command.
//
// Threads: the session, its listeners and its settings belong to the
// thread that owns it (the window's user-interface thread). During a
// training run the run's thread is the only one that touches the memory,
// corpus included; the owner neither reads nor changes it until the run
// has ended and its thread was joined, and learns the run's figures only
// from what the run reports. The settings a run trains with are copied
// when it starts.
#pragma once

#include <functional>
#include <vector>

#include "engine/memory.h"

namespace corvane {

enum class SessionChange {
  Model,   // trained, renamed, pruned, loaded, cleared
  Corpus,  // loaded or cleared
};

class ModelSession {
 public:
  using Listener = std::function<void(SessionChange)>;

  ModelSession() = default;
  ModelSession(const ModelSession&) = delete;
  ModelSession& operator=(const ModelSession&) = delete;

  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // Whether the model was trained, renamed or pruned since it was last
  // saved, loaded or cleared.
  bool changedSinceSaved() const { return changedSinceSaved_; }

  // The model was trained, renamed or pruned: it no longer matches a file.
  void modelEdited();
  // The model was loaded from a file or emptied: there is nothing to save.
  void modelReplaced();
  // The model was written to a file.
  void modelSaved() { changedSinceSaved_ = false; }
  // The corpus was loaded or emptied.
  void corpusReplaced() { announce(SessionChange::Corpus); }

  // Empties the model (the corpus stays) or the corpus (the model stays).
  void clearModel();
  void clearCorpus();

  // `listener` hears of every change from now on, in the order listeners
  // were added; it must outlive the session or be gone with it.
  void listen(Listener listener) { listeners_.push_back(std::move(listener)); }

 private:
  void announce(SessionChange change) const;

  Memory memory_;
  Settings settings_;
  bool changedSinceSaved_ = false;
  std::vector<Listener> listeners_;
};

}  // namespace corvane
