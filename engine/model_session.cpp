/*
 * Keeps the unsaved-changes flag in step with the memory and calls the listeners in turn on the
 * caller's thread.
 */
#include "engine/model_session.h"

namespace corvane {

void ModelSession::modelEdited() {
  // Set before announcing, so listeners already read the new state.
  changedSinceSaved_ = true;
  announce(SessionChange::Model);
}

void ModelSession::modelReplaced() {
  changedSinceSaved_ = false;
  announce(SessionChange::Model);
}

void ModelSession::clearModel() {
  memory_.clear();
  modelReplaced();
}

void ModelSession::clearCorpus() {
  memory_.clearCorpus();
  corpusReplaced();
}

void ModelSession::announce(SessionChange change) const {
  for (const Listener& listener : listeners_) listener(change);
}

}  // namespace corvane
